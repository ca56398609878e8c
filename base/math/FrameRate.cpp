/*
 * Turns a frame rate into times and time bases; FpsToTimeBase has no zero test of its own, as a
 * zero rate becomes 1/0 there and its last check gives 1/30.
 */
#include "base/math/FrameRate.h"

#include <cmath>

bool IsZeroFrameRate(double fps) { return std::fabs(fps) <= 2.220446049250313e-16; }

int64_t FramesToMilliseconds(int32_t frames, double fps) {
  if (IsZeroFrameRate(fps)) return 0;
  // 1000.0 makes the product a double, so it cannot overflow 32 bits: 30 frames at 29.97 give
  // 1001.001, then 1001.
  return static_cast<int64_t>(std::floor(frames * 1000.0 / fps + 0.5));
}

int64_t FrameDuration100ns(double fps) {
  if (IsZeroFrameRate(fps)) return 0;
  return static_cast<int64_t>(10000000.0 / fps + 0.5);
}

double FrameDurationMs(double fps) { return IsZeroFrameRate(fps) ? 0.0 : 1000.0 / fps; }

void FpsToTimeBase(double fps, LRational* out) {
  LRational r = DoubleToRational(1.0 / fps);
  // Encoders take 16-bit denominators: fall back to the rate cut to two decimals.
  if (r.denominator > 0xFFFF) r = DoubleToRational(1.0 / (std::trunc(fps * 100.0) * 0.01));
  if (r.numerator == 0 || r.denominator == 0) r = DoubleToRational(0.03333333333333333);
  *out = r;
}
