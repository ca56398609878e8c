// LLpcAnalyser: linear-prediction coefficients of one frame of samples: a
// cosine taper over a quarter of the frame at each end, the
// autocorrelation up to the prediction order and the Levinson-Durbin
// recursion. Everything is allocated at construction; the analysis itself
// allocates nothing.
#pragma once

#include <cstdint>

#include "audio/Fft.h"

inline constexpr uint64_t kLpcFrameCapacity = 16384;

class LLpcAnalyser {
 public:
  // Maximum order 32.
  LLpcAnalyser();
  explicit LLpcAnalyser(uint64_t maximumOrder);
  ~LLpcAnalyser();
  LLpcAnalyser(const LLpcAnalyser&) = delete;
  LLpcAnalyser& operator=(const LLpcAnalyser&) = delete;

  // False when memory ran out at construction (every call then does
  // nothing).
  bool Ready() const { return ready; }
  // Fills the frame buffer with the tapered frame; false for a length of 0
  // or above the buffer's 16384 samples.
  bool WindowFrame(const float* samples, uint64_t length);
  // r[0..P] of the first n samples of the frame buffer (later ones are 0).
  void Autocorrelate(uint64_t n);
  // a[0..order] from r; a[0] = 1. With r[0] = 0 the rest stay as they were.
  void SolveLevinson(double* a) const;
  // Row `row` of the taper: w[i] = (1 − cos(2πi / half)) / 2 for i below
  // `taper`, unless it is built already and `rebuild` is false.
  void BuildTaper(int row, uint64_t taper, uint64_t half, bool rebuild);

  const double* Taper(int row) const { return rows[row]; }
  const double* Frame() const { return frame; }
  const double* Autocorrelation() const { return autocorrelation; }

  uint64_t maxOrder = 32;
  uint64_t order = 0;
  double* coefficients = nullptr;  // P + 1
  LFft fft{12};
  int32_t fftLog2Size = 12;
  float* fftReal = nullptr;  // 4096 each, zeroed
  float* fftImaginary = nullptr;

 private:
  void Allocate();

  double* rows[13] = {};
  double* autocorrelation = nullptr;  // P + 1
  double* frame = nullptr;            // 16384
  bool ready = false;
};
