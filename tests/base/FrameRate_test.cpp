#include "base/math/FrameRate.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameRate, TimeBases) {
  struct Case {
    double fps;
    int32_t numerator, denominator;
  } cases[] = {
      {29.97, 100, 2997},  {25, 1, 25},  {30000.0 / 1001, 1001, 30000},
      {0, 1, 30},          {24, 1, 24},  {-25, -1, 25},
      // 1/23.9761 needs a denominator above 65535: the rate cut to 23.97 is used.
      {23.9761, 100, 2397},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    LRational r;
    FpsToTimeBase(c.fps, &r);
    EXPECT_EQ(r.numerator, c.numerator);
    EXPECT_EQ(r.denominator, c.denominator);
  }
}

TEST(FrameRate, Durations) {
  EXPECT_EQ(FramesToMilliseconds(1, 30), 33);
  EXPECT_EQ(FramesToMilliseconds(3, 30), 100);
  EXPECT_EQ(FramesToMilliseconds(1, 2000), 1);  // 0.5 rounds up
  EXPECT_EQ(FramesToMilliseconds(-1, 2000), 0);  // -0.5 rounds up too
  EXPECT_EQ(FramesToMilliseconds(12345, 0), 0);
  EXPECT_EQ(FramesToMilliseconds(12345, 1e-17), 0);
  EXPECT_EQ(FrameDuration100ns(29.97), 333667);
  EXPECT_EQ(FrameDuration100ns(25), 400000);
  EXPECT_EQ(FrameDuration100ns(0), 0);
  EXPECT_DOUBLE_EQ(FrameDurationMs(25), 40.0);
  EXPECT_EQ(FrameDurationMs(0), 0.0);
  EXPECT_TRUE(IsZeroFrameRate(2.220446049250313e-16));
  EXPECT_FALSE(IsZeroFrameRate(4.5e-16));
}

}  // namespace
