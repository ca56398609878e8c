// LFftCorrelator: the circular cross-correlation of two real signals of one
// power-of-two length through the FFT (X times the conjugate of Y, back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/Fft.h"

class LFftCorrelator {
 public:
  // n: a power of two of at least 8 (and at most 2^kMaxFftLog2Size); false otherwise.
  bool Init(int64_t n);
  // x, y and out hold n floats.
  void Correlate(const float* x, const float* y, float* out);
  int64_t size() const { return n_; }

 private:
  int64_t n_ = 0;
  LFft fft_{0};
  std::vector<float> xr_, xi_, yr_, yi_;
};
