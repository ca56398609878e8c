/*
 * Adds a direct sum over the newest 128 samples to a tail computed one block ahead. Process writes
 * every sample into two neighbouring ring records; after 128 of them EndBlock transforms the full
 * record, multiplies the stored input spectra by the kernel's and leaves the coming block's tail
 * in the next record. LoadKernel does nothing until Init has succeeded, and without a ring Process
 * copies input to output.
 */
#include "audio/spectral/BlockConvolver.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/Fft.h"
#include "audio/FourLanePath.h"
#include "base/containers/MemoryCheck.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define RODUVIDO_CONVOLVER_SSE 1
#endif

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
  // The lowest order, 128, means 129 taps and so two partitions and two ring records; with one
  // record, current and next in Process would share memory.
  if (order < kBlock || order >= kMaxTaps) return false;
  fft = new (std::nothrow) LFft(8);
  // Rounds up: order 600 gives 601 taps and (601 + 127) / 128 = 5 partitions. The ring then takes
  // 8 records, because indices wrap by masking.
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
  for (int64_t m = 0; m < kBlock; ++m) reversed[m] = taps[kBlock - 1 - m];
  for (int64_t p = 1; p < partitionCount; ++p) {
    Record part = PartitionAt(p);
    for (int64_t k = 0; k < kBlock; ++k) {
      // Partition 31 ends at 31 · 128 + 127 = 4095, one past the last tap, so that slot stays
      // zero. The record's upper half stays zero too, which keeps wrap-around out of the 128
      // samples used.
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
  // Partition by partition across the bins, the oldest first, so the bins
  // run four at a time; each bin's sum keeps the same order either way.
  for (int64_t p = partitionCount - 1; p >= 1; --p) {
    const Record part = PartitionAt(p);
    const Record in = RingAt((current - p) & mask);
    const bool first = p == partitionCount - 1;
    int64_t k = 0;
#ifdef RODUVIDO_CONVOLVER_SSE
    if (UseFourLanes()) {
      for (; k + 4 <= kBlock; k += 4) {
        const __m128 pr = _mm_loadu_ps(part.real + k), pi = _mm_loadu_ps(part.imaginary + k);
        const __m128 ir = _mm_loadu_ps(in.real + k), ii = _mm_loadu_ps(in.imaginary + k);
        __m128 re = _mm_sub_ps(_mm_mul_ps(pr, ir), _mm_mul_ps(pi, ii));
        __m128 im = _mm_add_ps(_mm_mul_ps(pr, ii), _mm_mul_ps(pi, ir));
        if (!first) {
          re = _mm_add_ps(_mm_loadu_ps(acc.real + k), re);
          im = _mm_add_ps(_mm_loadu_ps(acc.imaginary + k), im);
        }
        _mm_storeu_ps(acc.real + k, re);
        _mm_storeu_ps(acc.imaginary + k, im);
      }
    }
#endif
    for (; k <= kBlock; ++k) {
      const float re = part.real[k] * in.real[k] - part.imaginary[k] * in.imaginary[k];
      const float im = part.real[k] * in.imaginary[k] + part.imaginary[k] * in.real[k];
      acc.real[k] = first ? re : acc.real[k] + re;
      acc.imaginary[k] = first ? im : acc.imaginary[k] + im;
    }
  }
  // The spectrum of a real signal is conjugate-symmetric, so bin 129 comes from bin 127 and so on.
  for (int64_t k = 1; k < kBlock; ++k) {
    acc.real[kBlock + k] = acc.real[kBlock - k];
    acc.imaginary[kBlock + k] = -acc.imaginary[kBlock - k];
  }
  // Leaves the tail in the second half of acc.real; the wrapped first half is overwritten as
  // Process stores new samples.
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
  const bool fourLanes = UseFourLanes();
  for (int64_t i = 0; i < count; ++i) {
    const float x = input[i * stride];
    Record frame = RingAt(current);
    Record next = RingAt((current + 1) & mask);
    frame.real[kBlock + position] = x;
    frame.imaginary[kBlock + position] = 0.0f;
    next.real[position] = x;
    next.imaginary[position] = 0.0f;
    // The 128 direct taps as sixteen running sums (four of four lanes,
    // taking groups of four samples in turn, the newest last), so no sum
    // waits long on its previous step; both forms add in the same order.
    const float* window = frame.real + position + 1;  // the last 128 samples, oldest first
    float lane[4];
#ifdef RODUVIDO_CONVOLVER_SSE
    if (fourLanes) {
      __m128 sums[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
      for (int64_t t = kBlock / 4 - 1; t >= 0; --t) {
        sums[t & 3] = _mm_add_ps(sums[t & 3], _mm_mul_ps(_mm_loadu_ps(reversed + 4 * t), _mm_loadu_ps(window + 4 * t)));
      }
      _mm_storeu_ps(lane, _mm_add_ps(_mm_add_ps(sums[0], sums[1]), _mm_add_ps(sums[2], sums[3])));
    } else
#endif
    {
      float sums[4][4] = {};
      for (int64_t t = kBlock / 4 - 1; t >= 0; --t) {
        for (int l = 0; l < 4; ++l) sums[t & 3][l] += reversed[4 * t + l] * window[4 * t + l];
      }
      for (int l = 0; l < 4; ++l) lane[l] = (sums[0][l] + sums[1][l]) + (sums[2][l] + sums[3][l]);
    }
    // This slot of next is read now and takes input a block later, when next is the current frame.
    // x was taken first, so output may be the input buffer.
    output[i * stride] = (lane[3] + lane[2]) + (lane[1] + lane[0]) + next.real[kBlock + position];
    if (++position == kBlock) EndBlock();
  }
}

void LBlockConvolver::Reset(const float* history, int64_t stride) {
  if (!ring) return;
  std::memset(ring, 0, sizeof(float) * ringSize * 4 * kBlock);
  current = position = 0;
  float discarded = 0.0f;
  // Running the normal path brings spectra, tail and position to where they would be after playing
  // the history: 4094 samples are 31 blocks and 126 more.
  for (int64_t i = 0; i < kMaxTaps - 1; ++i) Process(&discarded, history + i * stride, 1, stride);
}
