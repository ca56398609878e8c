#include <cmath>

#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/SlideRenderer.h"
#include "transitions/TransitionTypes.h"

TEST(SlideTransition, HalfWayShowsTheHalvesOfBothClips) {
  LTransitionRendererPtr r = CreateTransitionRenderer(35, u"0 50 100 50 0 0");
  ASSERT_TRUE(r);
  LImageBuffer a, b, out;
  MakePattern(a, 16, 6, 1);
  MakeSolid(b, kPixelBgra32, 16, 6, {1, 2, 3, 255});
  MakeImage(out, kPixelBgra32, 16, 6);
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 0.5));
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(Word32(out, x, y), Word32(a, x + 8, y)) << x;
    for (int32_t x = 8; x < 16; ++x) EXPECT_EQ(Word32(out, x, y), Word32(b, x - 8, y)) << x;
  }
  // At the ends a clip one frame away is not drawn at all.
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 1.0));
  EXPECT_EQ(Word32(out, 0, 0), Word32(b, 0, 0));
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 0.0));
  EXPECT_TRUE(SamePixels(out, a));
}

TEST(SlideTransition, EaseModes) {
  EXPECT_NEAR(SlideEasedTime(0.4999999, 3), 0.489, 0.001);
  EXPECT_NEAR(SlideEasedTime(0.5, 3), 0.511, 0.001);
  EXPECT_DOUBLE_EQ(SlideEasedTime(0.96, 1), 1.0);
  EXPECT_LT(SlideEasedTime(0.94, 1), 1.0);
  EXPECT_DOUBLE_EQ(SlideEasedTime(0.0, 2), 0.0);  // ln 0 is -inf
  EXPECT_DOUBLE_EQ(SlideEasedTime(NAN, 0), 0.0);
  EXPECT_DOUBLE_EQ(SlideEasedTime(0.3, 7), 0.3);
}

TEST(SlideTransition, ParameterTexts) {
  struct Case {
    const char16_t* text;
    int32_t aEndX, bStartX, ease;
  } cases[] = {{u"0 50 100 50 0 3", 0, 100, 3},
               {u"0 50 100 50 0", 50, 100, 0},  // five numbers: the defaults
               {u"", 50, 100, 0},
               {u"-99999999 50 2000000000 50 0 1", -1000, 1100, 1}};
  for (const Case& c : cases) {
    LSlideParams p = ParseSlideParams(c.text);
    EXPECT_EQ(p.aEndX, c.aEndX);
    EXPECT_EQ(p.bStartX, c.bStartX);
    EXPECT_EQ(p.easeMode, c.ease);
  }
  // Far places draw nothing and never overflow the pixel offset.
  LTransitionRendererPtr r = CreateTransitionRenderer(35, u"2147483647 50 -2147483647 50 0 0");
  LImageBuffer a, b, out;
  MakePattern(a, 8, 4, 1);
  MakePattern(b, 8, 4, 2);
  MakeImage(out, kPixelBgra32, 8, 4);
  EXPECT_TRUE(RenderTransition(r.get(), out, a, b, 0.999));
}

TEST(BounceTransition, CountsAndArches) {
  EXPECT_EQ(ParseBounceCount(u"50 100 50 0 0 3 3"), 3);
  EXPECT_EQ(ParseBounceCount(u"50 100 50 0 0 3"), 3);
  EXPECT_EQ(ParseBounceCount(u"50 100 50 0 0 3 7"), 7);
  EXPECT_EQ(ParseBounceCount(u"50 100 50 0 0 3 -1"), 1);
  EXPECT_EQ(ParseBounceCount(u"50 100 50 0 0 3 -5"), 1);
  // Count 0: one arch, no bounce: the motion rises to the end only at t 1.
  double last = -1;
  for (int i = 0; i <= 100; ++i) {
    const double v = BounceProgress(i / 100.0, 0);
    EXPECT_GE(v, last - 1e-12) << i;
    last = v;
  }
  EXPECT_NEAR(BounceProgress(1.0, 0), 1.0, 1e-12);
  // Three bounces: touches the end place at each j / 4 and falls back.
  for (int j = 1; j <= 4; ++j) EXPECT_NEAR(BounceProgress(j / 4.0, 3), 1.0, 1e-12) << j;
  EXPECT_LT(BounceProgress(0.375, 3), 1.0);
  EXPECT_DOUBLE_EQ(BounceProgress(0.0, 3), 0.0);
  // Bounce ignores the ease mode and copies B without blending.
  LTransitionRendererPtr r = CreateTransitionRenderer(41, u"50 100 50 0 0 3 3");
  ASSERT_TRUE(r);
  LImageBuffer a, b, out;
  MakePattern(a, 8, 4, 1);
  MakeSolid(b, kPixelBgra32, 8, 4, {9, 9, 9, 0});
  MakeImage(out, kPixelBgra32, 8, 4);
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 1.0));
  EXPECT_EQ(Word32(out, 3, 2), Word32(b, 3, 2));
}
