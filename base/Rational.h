// Rational numbers for time bases and frame rates: the nearest small fraction
// of a double, and a * b / c in 64 bits with a chosen rounding.
#pragma once

#include <cstdint>

struct LRational {
  int32_t numerator;
  int32_t denominator;
};

// The largest numerator or denominator DoubleToRational gives.
inline constexpr int32_t kRationalLimit = 1001000;

// The nearest fraction whose numerator and denominator do not exceed
// kRationalLimit, by continued fractions of value * 2^k / 2^k. NaN gives 0/0;
// an infinite value, or one beyond the 32-bit range, gives 1/0 or -1/0.
LRational DoubleToRational(double value);

enum LRounding : int {
  kRoundTowardZero = 0,
  kRoundAwayFromZero = 1,
  kRoundDown = 2,        // toward minus infinity
  kRoundUp = 3,          // toward plus infinity
  kRoundNearest = 5,     // halves away from zero
};

// a * b / c without intermediate overflow, rounded by mode (an unknown mode
// rounds to nearest). INT64_MIN when c <= 0 or the result does not fit.
int64_t RescaleRounded(int64_t a, int64_t b, int64_t c, int mode);
