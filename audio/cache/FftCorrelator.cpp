/*
 * Correlates two real signals by multiplying spectra instead of summing over every lag. Init must
 * have succeeded before Correlate.
 */
#include "audio/cache/FftCorrelator.h"

bool LFftCorrelator::Init(int64_t n) {
  // For a power of two, three quarters of n lies between n / 2 and n, so k lands on it exactly; 12
  // gives 16 and is refused.
  uint32_t k = 3;
  while (k < kMaxFftLog2Size && (int64_t{1} << k) < n - n / 4) ++k;
  if (n < 8 || (int64_t{1} << k) != n) return false;
  fft_.Init(k);
  if (fft_.size != static_cast<uint64_t>(n)) return false;
  n_ = n;
  xr_.assign(static_cast<size_t>(n), 0.0f);
  xi_.assign(static_cast<size_t>(n), 0.0f);
  yr_.assign(static_cast<size_t>(n), 0.0f);
  yi_.assign(static_cast<size_t>(n), 0.0f);
  return true;
}

void LFftCorrelator::Correlate(const float* x, const float* y, float* out) {
  const size_t n = static_cast<size_t>(n_);
  for (size_t i = 0; i < n; ++i) {
    xr_[i] = x[i];
    yr_[i] = y[i];
    xi_[i] = yi_[i] = 0.0f;
  }
  fft_.Forward(xr_.data(), xi_.data());
  fft_.Forward(yr_.data(), yi_.data());
  for (size_t i = 0; i < n; ++i) {
    float re = xr_[i] * yr_[i] + xi_[i] * yi_[i];
    float im = xi_[i] * yr_[i] - xr_[i] * yi_[i];
    xr_[i] = re;
    xi_[i] = im;
  }
  fft_.Inverse(xr_.data(), xi_.data());
  // out[k] belongs to x lagging y by k frames, negative lags wrapping to n - k.
  for (size_t i = 0; i < n; ++i) out[i] = xr_[i];
}
