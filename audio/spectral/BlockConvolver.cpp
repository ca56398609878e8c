#include "audio/spectral/BlockConvolver.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/Fft.h"
#include "base/containers/MemoryCheck.h"

LBlockConvolver::~LBlockConvolver() { Free(); }

void LBlockConvolver::Free() {
  delete fft;
  fft = nullptr;
  CheckedFree(partitions);
  CheckedFree(ring);
  partitions = ring = nullptr;
}

bool LBlockConvolver::Init() {
  Free();
  if (order < kBlock || order >= kMaxTaps) return false;
  fft = new (std::nothrow) LFft(8);
  partitionCount = (order + 1 + kBlock - 1) / kBlock;
  ringSize = 1;
  while (ringSize < partitionCount) ringSize *= 2;
  partitions = AllocFloatArray(uint64_t(partitionCount) * 4 * kBlock);
  ring = AllocFloatArray(uint64_t(ringSize) * 4 * kBlock);
  if (!fft || !fft->size || !partitions || !ring) {
    Free();
    return false;
  }
  std::memset(partitions, 0, sizeof(float) * partitionCount * 4 * kBlock);
  std::memset(ring, 0, sizeof(float) * ringSize * 4 * kBlock);
  current = position = 0;
  return true;
}

void LBlockConvolver::LoadKernel(const float* taps) {
  if (!partitions) return;
  std::memset(partitions, 0, sizeof(float) * partitionCount * 4 * kBlock);
  Record first = PartitionAt(0);
  std::copy(taps, taps + kBlock, first.real);
  for (int64_t p = 1; p < partitionCount; ++p) {
    Record part = PartitionAt(p);
    for (int64_t k = 0; k < kBlock; ++k) {
      int64_t tap = p * kBlock + k;
      // The forward transform divides by 256; the factor keeps the stored
      // spectra unscaled.
      if (tap < kMaxTaps) part.real[k] = 256.0f * taps[tap];
    }
    fft->Forward(part.real, part.imaginary);
  }
}

void LBlockConvolver::EndBlock() {
  const int64_t mask = ringSize - 1;
  Record frame = RingAt(current);
  fft->Forward(frame.real, frame.imaginary);
  current = (current + 1) & mask;
  Record acc = RingAt((current + 1) & mask);
  for (int64_t k = 0; k <= kBlock; ++k) {
    Record part = PartitionAt(partitionCount - 1);
    Record in = RingAt((current - partitionCount + 1) & mask);
    float re = part.real[k] * in.real[k] - part.imaginary[k] * in.imaginary[k];
    float im = part.real[k] * in.imaginary[k] + part.imaginary[k] * in.real[k];
    for (int64_t p = partitionCount - 2; p >= 1; --p) {
      Record pp = PartitionAt(p);
      Record pin = RingAt((current - p) & mask);
      re += pp.real[k] * pin.real[k] - pp.imaginary[k] * pin.imaginary[k];
      im += pp.real[k] * pin.imaginary[k] + pp.imaginary[k] * pin.real[k];
    }
    acc.real[k] = re;
    acc.imaginary[k] = im;
  }
  for (int64_t k = 1; k < kBlock; ++k) {
    acc.real[kBlock + k] = acc.real[kBlock - k];
    acc.imaginary[kBlock + k] = -acc.imaginary[kBlock - k];
  }
  fft->Inverse(acc.real, acc.imaginary);
  // The accumulation record becomes the next frame: its first half collects
  // the coming block as that frame's older half, so clear the imaginary part.
  std::memset(acc.imaginary, 0, sizeof(float) * 2 * kBlock);
  position = 0;
}

void LBlockConvolver::Process(float* output, const float* input, int64_t count, int64_t stride) {
  if (!ring) {
    for (int64_t i = 0; i < count; ++i) output[i * stride] = input[i * stride];
    return;
  }
  const int64_t mask = ringSize - 1;
  const float* taps = PartitionAt(0).real;
  for (int64_t i = 0; i < count; ++i) {
    const float x = input[i * stride];
    Record frame = RingAt(current);
    Record next = RingAt((current + 1) & mask);
    frame.real[kBlock + position] = x;
    frame.imaginary[kBlock + position] = 0.0f;
    next.real[position] = x;
    next.imaginary[position] = 0.0f;
    const float* h = frame.real + kBlock + position;
    float sum[4] = {0, 0, 0, 0};
    for (int64_t j = 0; j < kBlock; j += 4) {
      sum[0] += taps[j] * h[-j];
      sum[1] += taps[j + 1] * h[-j - 1];
      sum[2] += taps[j + 2] * h[-j - 2];
      sum[3] += taps[j + 3] * h[-j - 3];
    }
    output[i * stride] = (sum[0] + sum[1]) + (sum[2] + sum[3]) + next.real[kBlock + position];
    if (++position == kBlock) EndBlock();
  }
}

void LBlockConvolver::Reset(const float* history, int64_t stride) {
  if (!ring) return;
  std::memset(ring, 0, sizeof(float) * ringSize * 4 * kBlock);
  current = position = 0;
  float discarded = 0.0f;
  for (int64_t i = 0; i < kMaxTaps - 1; ++i) Process(&discarded, history + i * stride, 1, stride);
}
