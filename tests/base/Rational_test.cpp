#include "base/math/Rational.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

void ExpectFraction(LRational r, int32_t numerator, int32_t denominator) {
  EXPECT_EQ(r.numerator, numerator);
  EXPECT_EQ(r.denominator, denominator);
}

TEST(DoubleToRational, KnownValues) {
  struct Case {
    double value;
    int32_t numerator, denominator;
  } cases[] = {
      {0.04, 1, 25},         {1 / 29.97, 100, 2997}, {29.97002997, 30000, 1001}, {1 / 23.976, 125, 2997},
      {0.0, 0, 1},           {16.0 / 9, 16, 9},      {1001 / 30000.0, 1001, 30000}, {0.5, 1, 2},
      {-0.75, -3, 4},        {1e-9, 0, 1},
      // The whole part alone passes the bound: no value.
      {2e6, 1, 0},
      // No semiconvergent: pi stops at the last convergent within the bound.
      {M_PI, 833719, 265381},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ExpectFraction(DoubleToRational(c.value), c.numerator, c.denominator);
  }
}

TEST(DoubleToRational, NotANumberAndInfinities) {
  ExpectFraction(DoubleToRational(std::numeric_limits<double>::quiet_NaN()), 0, 0);
  ExpectFraction(DoubleToRational(std::numeric_limits<double>::infinity()), 1, 0);
  ExpectFraction(DoubleToRational(-std::numeric_limits<double>::infinity()), -1, 0);
  ExpectFraction(DoubleToRational(1e300), 1, 0);
}

TEST(ReduceRationalBounded, ExactFractionsAndConvergents) {
  int32_t n = -1, d = -1;
  EXPECT_TRUE(ReduceRationalBounded(0, 7, 0, &n, &d));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(d, 1);
  EXPECT_FALSE(ReduceRationalBounded(60000, 2002, 100, &n, &d));
  // 30000/1001 = [29; 1, 32, ...]: the convergent after 30/1 is 989/33,
  // whose numerator passes 100, so 30/1 is the answer.
  EXPECT_EQ(n, 30);
  EXPECT_EQ(d, 1);
  // A maximum of 0 stands for 4294967295.
  EXPECT_TRUE(ReduceRationalBounded(4294967295LL * 3, 3, 0, &n, &d));
  EXPECT_EQ(static_cast<uint32_t>(n), 4294967295u);
  EXPECT_EQ(d, 1);
  EXPECT_FALSE(ReduceRationalBounded(5000, 1, 100, &n, &d));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(d, 0);
}

TEST(ReduceRational, DividesByTheCommonDivisor) {
  LRational r = {16, 12};
  ReduceRational(r);
  ExpectFraction(r, 4, 3);
  r = {-4, 6};  // the sign stays with its term
  ReduceRational(r);
  ExpectFraction(r, -2, 3);
  r = {6, 0};  // no denominator: divided by the numerator
  ReduceRational(r);
  ExpectFraction(r, 1, 0);
  r = {0, 0};
  ReduceRational(r);
  ExpectFraction(r, 0, 0);
  EXPECT_EQ(GreatestCommonDivisor(12, 0), 12u);
  EXPECT_EQ(GreatestCommonDivisor64(-12, 18), 6);
  EXPECT_EQ(GreatestCommonDivisor64(INT64_MIN, -1), -1);  // no trap on the last remainder
}

TEST(MultiplyRational, ProductsReducedAndBounded) {
  LRational a = {32, 27}, b = {720, 480};
  LRational p = MultiplyRational(a, b);
  ExpectFraction(p, 16, 9);
  ExpectFraction(a, 16, 9);  // the first operand takes the result
  a = {1, 0};
  ExpectFraction(MultiplyRational(a, {5, 0}), 0, 1);
  // 2147483647 x 3 / 2: past 32 bits, the convergent that fits.
  a = {INT32_MAX, 2};
  p = MultiplyRational(a, {3, 1});
  EXPECT_EQ(p.denominator, 0);
  a = {-3, 4};
  ExpectFraction(MultiplyRational(a, {2, 3}), -1, 2);
}

TEST(RescaleRounded, RoundingModes) {
  struct Case {
    int64_t a, b, c;
    int mode;
    int64_t expected;
  } cases[] = {
      {3, 1, 2, kRoundTowardZero, 1},    {3, 1, 2, kRoundDown, 1},      {3, 1, 2, kRoundAwayFromZero, 2},
      {3, 1, 2, kRoundUp, 2},            {3, 1, 2, kRoundNearest, 2},   {-3, 1, 2, kRoundTowardZero, -1},
      {-3, 1, 2, kRoundUp, -1},          {-3, 1, 2, kRoundAwayFromZero, -2}, {-3, 1, 2, kRoundDown, -2},
      {-3, 1, 2, kRoundNearest, -2},     {5, 1, 3, kRoundNearest, 2},   {4, 1, 3, kRoundNearest, 1},
      {6, 1, 3, kRoundUp, 2},  // exact: no rounding
      // The product passes 64 bits on the way; the result fits.
      {INT64_MAX, 1000, 3000, kRoundTowardZero, INT64_MAX / 3},
      {int64_t{1} << 40, int64_t{1} << 40, (int64_t{1} << 41) + 1, kRoundNearest, 549755813888},
      {INT64_MAX, 2, 1, kRoundNearest, INT64_MIN},  // does not fit
      {INT64_MIN, 1, 1, kRoundNearest, -INT64_MAX},
      // No divisor: 0 rather than a division by zero.
      {1, 1, 0, kRoundNearest, 0},       {7, 3, -2, kRoundNearest, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c << " mode " << c.mode);
    EXPECT_EQ(RescaleRounded(c.a, c.b, c.c, c.mode), c.expected);
  }
}

}  // namespace
