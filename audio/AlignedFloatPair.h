// LAlignedFloatPair: two float arrays of one length on 16-byte boundaries,
// the scratch of the spectral processors; as a spectrum frame (real and
// imaginary parts) it loads windowed samples and prepares the symmetric half
// of a real signal's spectrum before an inverse transform.
#pragma once

#include <cstdint>

class LAlignedFloatPair {
 public:
  // Allocates both arrays (n floats each, zeroed when both succeed); an
  // array that cannot be allocated stays null.
  explicit LAlignedFloatPair(uint64_t n = 0);
  ~LAlignedFloatPair();
  LAlignedFloatPair(const LAlignedFloatPair&) = delete;
  LAlignedFloatPair& operator=(const LAlignedFloatPair&) = delete;

  // Frees both and allocates them anew for n floats.
  void Resize(uint64_t n);

  // The frame operations do nothing when either array is missing. count
  // and n must not exceed the allocated length.
  // real[i] = window[i] × samples[i] for i < count; imaginary zeroed over count.
  void LoadWindowed(const float* samples, uint64_t count, const float* window);
  // The same from channel k of interleaved samples of c channels.
  void LoadWindowedChannel(const float* samples, uint64_t count, const float* window, uint32_t c, uint32_t k);
  // Exchanges real[i] and real[n/2 + i] for i < n/2.
  void SwapHalves(uint64_t n);
  // real[i] = real[n - i], imaginary[i] = -imaginary[n - i] for i from
  // n/2 + 1 to n - 1: the upper half of a real signal's spectrum.
  void MirrorConjugate(uint64_t n);

  float* real = nullptr;  // aligned starts
  float* imaginary = nullptr;
  uint64_t length = 0;

 private:
  void Free();
  void* rawReal = nullptr;
  void* rawImaginary = nullptr;
};

// n floats starting on a 16-byte boundary inside a block of n × 4 + 16
// bytes; *raw receives the block to free with CheckedFree. Null (and *raw
// null) when refused. Large requests go through the memory check.
float* AllocAlignedFloats(uint64_t n, void** raw);
