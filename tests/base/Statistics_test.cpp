/*
 * Checks the statistics routines against small inputs worked out by hand, then the rectangle union
 * and the copy up to a character. Mean and deviation are computed first and handed on to the
 * correlation, which does not work them out itself.
 */
#include "base/math/Statistics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/text/CopyUntilChar.h"
#include "base/math/RectF.h"

namespace {

TEST(Statistics, DeviationAndMeanOfFloatsAndBytes) {
  const float f[] = {2, 4, 4, 4, 5, 5, 7, 9};
  double mean = 0;
  // The squared deviations add up to 32; divided by 8, not 7, that is 4, whose root is 2.
  EXPECT_DOUBLE_EQ(StdDevFloat(f, 8, &mean), 2.0);
  EXPECT_DOUBLE_EQ(mean, 5.0);
  const uint8_t b[] = {0, 255};
  mean = 0;
  EXPECT_DOUBLE_EQ(StdDevBytes(b, 2, &mean), 127.5);
  EXPECT_DOUBLE_EQ(mean, 127.5);
  // A value set beforehand shows that empty input returns 0 and leaves the mean alone.
  mean = 3;
  EXPECT_EQ(StdDevFloat(f, 0, &mean), 0.0);
  EXPECT_EQ(mean, 3.0);
}

TEST(Statistics, CorrelationIsTheAbsoluteNormalisedProduct) {
  const float a[] = {1, 2, 3, 4};
  const float inverted[] = {8, 6, 4, 2};
  const float flat[] = {3, 3, 3, 3};
  double ma = 0, mb = 0, mf = 0;
  double da = StdDevFloat(a, 4, &ma), db = StdDevFloat(inverted, 4, &mb);
  double df = StdDevFloat(flat, 4, &mf);
  EXPECT_NEAR(CorrelateFloat(a, a, 4, ma, da, ma, da), 1.0, 1e-12);
  // The second series falls as the first rises, a correlation of -1, but the sign is dropped.
  EXPECT_NEAR(CorrelateFloat(a, inverted, 4, ma, da, mb, db), 1.0, 1e-12);
  EXPECT_EQ(CorrelateFloat(a, flat, 4, ma, da, mf, df), 0.0);  // not NaN
  const uint8_t x[] = {0, 10, 0, 10}, y[] = {10, 10, 0, 0};
  // The products of the deviations are -25, 25, 25 and -25, which cancel out.
  EXPECT_NEAR(CorrelateBytes(x, y, 4, 5, 5, 5, 5), 0.0, 1e-12);
}

TEST(Statistics, RecordsCoverTheirRange) {
  const uint8_t bytes[] = {1, 3};
  LStatistics s;
  MakeByteStatistics(&s, bytes, 2);
  EXPECT_EQ(s.data, bytes);
  EXPECT_EQ(s.start, 0);
  EXPECT_DOUBLE_EQ(s.mean, 2.0);
  EXPECT_DOUBLE_EQ(s.variance, 1.0);
  EXPECT_DOUBLE_EQ(s.deviation, 1.0);
  const float values[] = {100, 1, 2, 3, 100};
  // Three values from index 1 are 1, 2 and 3; the 100s at both ends would spoil the mean if the
  // range were off by one.
  MakeFloatStatistics(&s, values, 3, 1);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.start, 1);
  EXPECT_DOUBLE_EQ(s.mean, 2.0);
  EXPECT_DOUBLE_EQ(s.variance, 2.0 / 3.0);
}

TEST(Statistics, ErfApproximationMatchesReferenceValues) {
  struct Case {
    double x, erf;
  } cases[] = {{1.0, 0.8427008}, {-1.0, -0.8427008}, {0.5, 0.5204999}, {3.0, 0.9999779}, {2.0, 0.9953223}};
  for (const Case& c : cases) EXPECT_NEAR(ApproximateErf(c.x), c.erf, 2.5e-5) << c.x;
  // The tighter bound pins the approximation's own value, which differs from the true 0.8427008 by
  // about 0.00002.
  EXPECT_NEAR(ApproximateErf(1.0), 0.84272, 5e-6);
  EXPECT_NEAR(ApproximateErf(3.0), 0.999978, 1e-6);
  float zero = ApproximateErf(0.0);
  EXPECT_NEAR(zero, 0.0f, 1e-7f);
  EXPECT_TRUE(zero == 0.0f ? std::signbit(zero) : zero < 0);  // 0 takes the negative sign
}

TEST(LRectF, UnionIgnoresEmptyRectangles) {
  LRectF box{1, 1, 2, 2}, thin{0, 0, 0, 5};
  LRectF r = box;
  // A rectangle of zero width counts as empty despite its height of 5, so it does not pull the box
  // to 0.
  r.UnionWith(thin);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 2);
  r = thin;
  r.UnionWith(box);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.right, 2);
  r.UnionWith(LRectF{-1, 0.5f, 1.5f, 4});
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.top, 0.5f);
  EXPECT_EQ(r.right, 2);
  EXPECT_EQ(r.bottom, 4);
}

TEST(CopyUntilCharW, CountsTheWholePrefixButCopiesAtMost259) {
  char16_t out[260];
  EXPECT_EQ(CopyUntilCharW(u"name|rest", u'|', out), 4);
  EXPECT_EQ(std::u16string(out), u"name");
  EXPECT_EQ(CopyUntilCharW(u"whole", u'|', out), 5);
  EXPECT_EQ(std::u16string(out), u"whole");
  std::u16string longText(300, u'a');
  // The marker in the last slot proves that the terminator is written there, while the returned
  // 300 is the full length and not the 259 copied.
  out[259] = u'x';
  EXPECT_EQ(CopyUntilCharW(longText.c_str(), u'|', out), 300);
  EXPECT_EQ(out[258], u'a');
  EXPECT_EQ(out[259], 0);
}

}  // namespace
