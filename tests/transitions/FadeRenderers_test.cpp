/*
 * Renders the fade family at progress values whose results can be worked out by hand or compared
 * with an input. RenderType makes a renderer from a type number and parameter text, then draws one
 * frame with it. Solid pictures are used where channel arithmetic matters, and patterns where the
 * output must equal a clip or another fade pixel for pixel. CompositeOver24 is also called
 * directly.
 */
#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/ColorFadeKernels.h"
#include "transitions/TransitionTypes.h"

namespace {

bool RenderType(int32_t id, const char16_t* text, LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b,
                double p) {
  LTransitionRendererPtr r = CreateTransitionRenderer(id, text);
  return RenderTransition(r.get(), out, a, b, p);
}

}  // namespace

TEST(FadeRenderers, ThroughBlackHalvesTowardBlack) {
  LImageBuffer a, b, out;
  MakeSolid(a, kPixelBgra32, 4, 2, {200, 100, 50, 0});
  MakeSolid(b, kPixelBgra32, 4, 2, {1, 2, 3, 4});
  MakeImage(out, kPixelBgra32, 4, 2);
  ASSERT_TRUE(RenderType(49, nullptr, out, a, b, 0.25));
  const uint8_t* p = PixelAt(out, 3, 1, 4);
  // A quarter of the way in, the first clip is at half strength: 200, 100 and 50 become 100, 50
  // and 25. Alpha moves toward opaque instead, from 0 to 127.5, cut to 127. The second clip does
  // not show yet.
  EXPECT_EQ(p[0], 100);
  EXPECT_EQ(p[1], 50);
  EXPECT_EQ(p[2], 25);
  EXPECT_EQ(p[3], 127);
}

TEST(FadeRenderers, FormatsAndProgressRefused) {
  LImageBuffer a, b, out, a32, b32, out32;
  MakeSolid(a, kPixelBgr24, 4, 2, {1, 2, 3});
  MakeSolid(b, kPixelBgr24, 4, 2, {4, 5, 6});
  MakeImage(out, kPixelBgr24, 4, 2);
  EXPECT_FALSE(RenderType(48, nullptr, out, a, b, 0.3));  // Fade needs alpha
  MakePattern(a32, 4, 2, 1);
  MakePattern(b32, 4, 2, 2);
  MakeImage(out32, kPixelBgra32, 4, 2);
  // Progress outside 0 to 1 makes the render fail; it is not clamped.
  EXPECT_FALSE(RenderType(2, nullptr, out32, a32, b32, 1.5));
  EXPECT_FALSE(RenderType(3, nullptr, out32, a32, b32, -0.1));
}

TEST(FadeRenderers, ThroughColourMiddleIsTheColour) {
  LImageBuffer a, b, out;
  MakeSolid(a, kPixelBgr24, 4, 2, {10, 20, 30});
  MakeSolid(b, kPixelBgr24, 4, 2, {40, 50, 60});
  MakeImage(out, kPixelBgr24, 4, 2);
  ASSERT_TRUE(RenderType(50, u"115 181 252 255", out, a, b, 0.5));
  const uint8_t* p = PixelAt(out, 2, 1, 3);
  // The text gives red, green, blue, but BGR24 stores blue first, so 115 181 252 is read back in
  // reverse.
  EXPECT_EQ(p[0], 252);
  EXPECT_EQ(p[1], 181);
  EXPECT_EQ(p[2], 115);
}

TEST(FadeRenderers, CustomFadePositions) {
  LImageBuffer a, b, out;
  MakePattern(a, 6, 3, 1);
  MakePattern(b, 6, 3, 2);
  MakeImage(out, kPixelBgra32, 6, 3);
  // The fifth number turns the colour on and the sixth places the fade. With 1 the frame is
  // already the second clip at 0.6; with 2 it is still the first clip at 0.4.
  ASSERT_TRUE(RenderType(51, u"115 181 252 255 1 1", out, a, b, 0.6));
  EXPECT_TRUE(SamePixels(out, b));
  ASSERT_TRUE(RenderType(51, u"115 181 252 255 1 2", out, a, b, 0.4));
  EXPECT_TRUE(SamePixels(out, a));
  ASSERT_TRUE(RenderType(51, u"115 181 252 128 1 2", out, a, b, 0.5));
  // Alpha comes from the text too: 128, 115, 181 and 252 are 0x80, 0x73, 0xB5 and 0xFC.
  EXPECT_EQ(Word32(out, 5, 2), 0x8073B5FCu);
  // Without the colour, Fade Center is the cross fade.
  LImageBuffer cross;
  MakeImage(cross, kPixelBgra32, 6, 3);
  ASSERT_TRUE(RenderType(51, u"1 2 3 4 0 0", out, a, b, 0.3));
  ASSERT_TRUE(RenderType(2, nullptr, cross, a, b, 0.3));
  EXPECT_TRUE(SamePixels(out, cross));
}

TEST(FadeRenderers, OverlaysAtTheEnds) {
  LImageBuffer a, b, out;
  MakeSolid(a, kPixelBgra32, 4, 2, {10, 20, 30, 255});
  MakeSolid(b, kPixelBgra32, 4, 2, {200, 210, 220, 255});
  MakeImage(out, kPixelBgra32, 4, 2);
  ASSERT_TRUE(RenderType(52, nullptr, out, a, b, 0.0));
  EXPECT_TRUE(SamePixels(out, a));
  ASSERT_TRUE(RenderType(53, nullptr, out, a, b, 1.0));
  EXPECT_TRUE(SamePixels(out, b));
  ASSERT_TRUE(RenderType(53, nullptr, out, a, b, 0.5));
  // Halfway between 10 and 200 is 105.
  EXPECT_EQ(PixelAt(out, 0, 0, 4)[0], 105);

  LImageBuffer a24, b24, out24;
  MakeSolid(a24, kPixelBgr24, 4, 2, {0, 0, 0});
  MakeSolid(b24, kPixelBgr24, 4, 2, {255, 255, 255});
  MakeImage(out24, kPixelBgr24, 4, 2);
  ASSERT_TRUE(CompositeOver24(out24, b24, a24, 0.5f));
  // White over black at half strength is 127.5, which here rounds up to 128.
  EXPECT_EQ(PixelAt(out24, 1, 1, 3)[2], 128);
}

TEST(FadeRenderers, WhiteFadeOnI420) {
  LImageBuffer a, b, out;
  MakeImage(a, kPixelI420, 8, 4);
  MakeImage(b, kPixelI420, 8, 4);
  MakeImage(out, kPixelI420, 8, 4);
  a.Clear();
  b.Clear();
  ASSERT_TRUE(RenderType(3, nullptr, out, a, b, 0.5));
  // White in I420 is full luma with both chroma planes at the neutral 128, so the planes need
  // different targets.
  EXPECT_EQ(ImagePlane(out, 0)[0], 255);
  EXPECT_EQ(ImagePlane(out, 1)[0], 128);
}
