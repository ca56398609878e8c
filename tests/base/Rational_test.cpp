#include "base/Rational.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(DoubleToRational, KnownValues) {
  struct Case {
    double value;
    int32_t numerator, denominator;
  } cases[] = {
      {1 / 29.97, 100, 2997},       {1 / 25.0, 1, 25},   {1001 / 30000.0, 1001, 30000},
      {0.5, 1, 2},                  {-0.75, -3, 4},      {0.0, 0, 1},
      {2e6, kRationalLimit, 1},     {1e-9, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    LRational r = DoubleToRational(c.value);
    EXPECT_EQ(r.numerator, c.numerator);
    EXPECT_EQ(r.denominator, c.denominator);
  }
}

TEST(DoubleToRational, NotANumberAndInfinities) {
  LRational r = DoubleToRational(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(r.numerator, 0);
  EXPECT_EQ(r.denominator, 0);
  r = DoubleToRational(std::numeric_limits<double>::infinity());
  EXPECT_EQ(r.numerator, 1);
  EXPECT_EQ(r.denominator, 0);
  r = DoubleToRational(-std::numeric_limits<double>::infinity());
  EXPECT_EQ(r.numerator, -1);
  EXPECT_EQ(r.denominator, 0);
}

// No fraction within the limit is nearer than the one found.
TEST(DoubleToRational, IsTheNearestBoundedFraction) {
  for (double v : {M_PI, std::sqrt(2.0), 0.0123456789, 23.976, 1 / 59.94, 737.1234567}) {
    SCOPED_TRACE(v);
    LRational r = DoubleToRational(v);
    ASSERT_GT(r.denominator, 0);
    ASSERT_LE(r.numerator, kRationalLimit);
    ASSERT_LE(r.denominator, kRationalLimit);
    long double found = std::fabs(static_cast<long double>(r.numerator) / r.denominator - v);
    for (int64_t q = 1; q <= kRationalLimit; ++q) {
      int64_t p = std::llround(v * q);
      if (p > kRationalLimit) break;
      long double error = std::fabs(static_cast<long double>(p) / q - v);
      ASSERT_LE(found, error * (1 + 1e-12)) << p << "/" << q;
    }
  }
}

TEST(RescaleRounded, RoundingModes) {
  struct Case {
    int64_t a, b, c;
    int mode;
    int64_t expected;
  } cases[] = {
      {7, 1, 2, kRoundTowardZero, 3},    {-7, 1, 2, kRoundTowardZero, -3},
      {7, 1, 2, kRoundAwayFromZero, 4},  {-7, 1, 2, kRoundAwayFromZero, -4},
      {7, 1, 2, kRoundDown, 3},          {-7, 1, 2, kRoundDown, -4},
      {7, 1, 2, kRoundUp, 4},            {-7, 1, 2, kRoundUp, -3},
      {7, 1, 2, kRoundNearest, 4},       {-7, 1, 2, kRoundNearest, -4},
      {5, 1, 3, kRoundNearest, 2},       {4, 1, 3, kRoundNearest, 1},
      {6, 1, 3, kRoundUp, 2},  // exact: no rounding
      // The product passes 64 bits on the way; the result fits.
      {INT64_MAX, 1000, 3000, kRoundTowardZero, INT64_MAX / 3},
      {1, 1, 0, kRoundNearest, INT64_MIN},
      {INT64_MAX, 2, 1, kRoundNearest, INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c << " mode " << c.mode);
    EXPECT_EQ(RescaleRounded(c.a, c.b, c.c, c.mode), c.expected);
  }
}

}  // namespace
