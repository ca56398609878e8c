/*
 * Manages two aligned float arrays and the steps that fill and rearrange them as a spectrum frame.
 * Each array has two pointers: the raw block, which is the one to free, and the aligned start
 * inside it, which the frame operations use. Resize sets both and Free clears both, so they must
 * change together.
 */
#include "audio/AlignedFloatPair.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

float* AllocAlignedFloats(uint64_t n, void** raw) {
  uint64_t bytes = SaturatingArrayBytes(n, sizeof(float));
  *raw = bytes > UINT64_MAX - 16 ? nullptr : AllocIfMemoryAvailable(bytes + 16);
  if (!*raw) return nullptr;
  // Rounds up to a multiple of 16: a block at 0x1008 gives 0x1010. The shift is at most 15 bytes,
  // which the 16 extra bytes cover.
  uintptr_t at = (reinterpret_cast<uintptr_t>(*raw) + 15) & ~uintptr_t{15};
  return reinterpret_cast<float*>(at);
}

LAlignedFloatPair::LAlignedFloatPair(uint64_t n) { Resize(n); }

LAlignedFloatPair::~LAlignedFloatPair() { Free(); }

void LAlignedFloatPair::Free() {
  CheckedFree(rawReal);
  CheckedFree(rawImaginary);
  rawReal = rawImaginary = nullptr;
  real = imaginary = nullptr;
  length = 0;
}

void LAlignedFloatPair::Resize(uint64_t n) {
  Free();
  real = AllocAlignedFloats(n, &rawReal);
  imaginary = AllocAlignedFloats(n, &rawImaginary);
  // Set even when an allocation failed, so the pointers, not the length, tell whether the arrays
  // exist.
  length = n;
  if (real && imaginary) {
    std::memset(real, 0, n * sizeof(float));
    std::memset(imaginary, 0, n * sizeof(float));
  }
}

void LAlignedFloatPair::LoadWindowed(const float* samples, uint64_t count, const float* window) {
  if (!real || !imaginary) return;
  for (uint64_t i = 0; i < count; ++i) real[i] = window[i] * samples[i];
  std::memset(imaginary, 0, count * sizeof(float));
}

void LAlignedFloatPair::LoadWindowedChannel(const float* samples, uint64_t count, const float* window, uint32_t c,
                                            uint32_t k) {
  if (!real || !imaginary) return;
  for (uint64_t i = 0; i < count; ++i) real[i] = window[i] * samples[k + i * c];
  std::memset(imaginary, 0, count * sizeof(float));
}

// With an odd n the last element stays in place: n = 7 exchanges 0 to 2 with 3 to 5.
void LAlignedFloatPair::SwapHalves(uint64_t n) {
  if (!real || !imaginary) return;
  uint64_t half = n / 2;
  for (uint64_t i = 0; i < half; ++i) {
    float t = real[i];
    real[i] = real[half + i];
    real[half + i] = t;
  }
}

// For n = 8, elements 5, 6 and 7 are taken from 3, 2 and 1; elements 0 and 4 have no partner and
// stay.
void LAlignedFloatPair::MirrorConjugate(uint64_t n) {
  if (!real || !imaginary) return;
  for (uint64_t i = n / 2 + 1; i < n; ++i) {
    real[i] = real[n - i];
    imaginary[i] = -imaginary[n - i];
  }
}
