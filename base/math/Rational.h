// Rational numbers for frame rates, time bases, time-stamp conversion and
// aspect ratios: common divisors, reduced and bounded fractions, products,
// the fraction of a double, and a * b / c in 64 bits with a chosen rounding.
// Pure computations, callable from any thread.
#pragma once

#include <cstdint>

// Numerator first. A denominator of 0 means no value (0/0) or an infinite
// one (1/0, -1/0).
struct LRational {
  int32_t numerator;
  int32_t denominator;
};

// The largest numerator or denominator DoubleToRational gives.
inline constexpr int32_t kRationalLimit = 1001000;

// Euclid on the values taken as unsigned; gcd(a, 0) = a.
uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b);
// Euclid with signed, truncating remainders; gcd(a, 0) = a.
int64_t GreatestCommonDivisor64(int64_t a, int64_t b);

// Divides both terms by GreatestCommonDivisor(denominator, numerator mod
// denominator) (unsigned remainder; the numerator itself for a zero
// denominator); nothing changes when that is 0.
void ReduceRational(LRational& value);

// numerator / denominator (both non-negative) in lowest terms when both
// terms fit in maximum (0 means 4294967295), and then true. Otherwise false
// with the last continued-fraction convergent whose terms fit (1/0 when even
// the integer part does not); no semiconvergent is tried.
bool ReduceRationalBounded(int64_t numerator, int64_t denominator, int64_t maximum, int32_t* outNumerator,
                           int32_t* outDenominator);

// The fraction of value through ReduceRationalBounded of value x 2^(61 - k)
// over 2^(61 - k) (k the whole part of log2 |value|, at least 0) with the
// maximum kRationalLimit: 1/29.97 gives 100/2997. NaN gives 0/0, an infinite
// value 1/0 or -1/0; a negative value gives the negated fraction of its
// magnitude.
LRational DoubleToRational(double value);

// first x second with 64-bit products, reduced; a zero denominator gives
// 0/1, terms past 2147483647 the nearest convergent that fits. The result
// also replaces first.
LRational MultiplyRational(LRational& first, LRational second);

enum LRounding : int {
  kRoundTowardZero = 0,
  kRoundAwayFromZero = 1,
  kRoundDown = 2,        // toward minus infinity
  kRoundUp = 3,          // toward plus infinity
  kRoundNearest = 5,     // halves away from zero
};

// a * b / c without intermediate overflow, rounded by mode (an unknown mode
// rounds to nearest), as libavutil's av_rescale_rnd does: INT64_MIN when the
// result does not fit, and INT64_MIN taken as -INT64_MAX. A divisor c <= 0
// gives 0.
int64_t RescaleRounded(int64_t a, int64_t b, int64_t c, int mode);
