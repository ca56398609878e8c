/*
 * Checks the curtain transition, type 55, at chosen moments of its run: the untouched first clip,
 * curtains fully closed, and curtains drawn back over the second clip. Frames come from the
 * renderer made by CreateTransitionRenderer, while CurtainStepAt is asked directly for the
 * geometry behind them. The colour text is tested on LCurtainRenderer itself.
 */
#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/CurtainRenderer.h"
#include "transitions/TransitionTypes.h"

TEST(CurtainTransition, StartClosedAndOpenCurtains) {
  LTransitionRendererPtr r = CreateTransitionRenderer(55, u"139 0 0 255");
  ASSERT_TRUE(r);
  LImageBuffer a, b, out;
  MakePattern(a, 41, 20, 1);
  MakePattern(b, 41, 20, 2);
  MakeImage(out, kPixelBgra32, 41, 20);
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 0.0));
  EXPECT_TRUE(SamePixels(out, a));
  // Closed: both curtains are RoundDouble(41 / 2) = 21 wide and overlap on
  // the middle column; every pixel is the curtain's dark red.
  EXPECT_EQ(CurtainStepAt(0.5, 41).width, 21);
  EXPECT_EQ(CurtainStepAt(0.5, 41).drape, 0.0);
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 0.5));
  for (int32_t x = 0; x < 41; ++x) {
    const uint8_t* px = PixelAt(out, x, 10, 4);
    EXPECT_EQ(px[0], 0) << x;
    EXPECT_EQ(px[1], 0) << x;
    EXPECT_GT(px[2], 60) << x;
    EXPECT_EQ(px[3], 255) << x;
  }
  // Opening over B: the middle shows B again.
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 0.9));
  EXPECT_EQ(Word32(out, 20, 10), Word32(b, 20, 10));
  // The product is 4 * 2.857 = 11.43, and the cast cuts it to 11.
  EXPECT_EQ(CurtainStepAt(0.2, 40).width, static_cast<int32_t>(0.2 * 0.5 * 40 * 2.857142857142857));
  EXPECT_NEAR(CurtainStepAt(0.4, 40).drape, 0.15, 1e-9);
}

TEST(CurtainTransition, ColourTexts) {
  // The numbers are red, green, blue and alpha. One value above 255, or too few values, discards
  // the whole text, and the colour becomes 255 0 255 with alpha 255.
  struct Case {
    const char16_t* text;
    uint8_t red, green, blue;
  } cases[] = {{u"139 0 0 255", 139, 0, 0}, {u"139 0 0 256", 255, 0, 255}, {u"", 255, 0, 255}, {u"1 2", 255, 0, 255}};
  for (const Case& c : cases) {
    LCurtainRenderer r(c.text);
    EXPECT_EQ(r.red, c.red);
    EXPECT_EQ(r.green, c.green);
    EXPECT_EQ(r.blue, c.blue);
    EXPECT_EQ(r.alpha, 255);
  }
}
