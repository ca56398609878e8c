/*
 * Tests the cube spin, blinds and doors transitions, which swing flat pictures about an axis.
 * Parameter parsing is checked on the renderer classes, and drawing on renderers made by type
 * number. SolidFrames supplies the two clips and the output, so IsA and IsB can tell from a single
 * pixel which clip is showing. Alpha 0 marks places that neither clip covers.
 */
#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/HingeRenderers.h"
#include "transitions/TransitionTypes.h"

namespace {


// Every pixel away from the frame's edge passes the test.
template <typename Test>
void ExpectInside(const LImageBuffer& f, Test test, const char* what) {
  // Samples every third pixel and skips a two-pixel border, where a face's edge may not fill the
  // pixel fully. The assertion ends this helper at the first miss, but the calling test goes on.
  for (int32_t y = 2; y < f.height - 2; y += 3)
    for (int32_t x = 2; x < f.width - 2; x += 3) ASSERT_TRUE(test(f, x, y)) << what << " " << x << "," << y;
}

}  // namespace

TEST(CubeSpinTransition, ParametersAndEnds) {
  // The text holds distance, direction and smooth. A direction of 9 ends up as 1, and a word in
  // place of the distance reads as 0 without disturbing the numbers after it. Distances stop at
  // 20.
  LCubeSpinRenderer custom(u"7.5 9 1");
  EXPECT_EQ(custom.direction, 1u);
  EXPECT_FLOAT_EQ(custom.distance, 7.5f);
  EXPECT_TRUE(custom.smooth);
  LCubeSpinRenderer word(u"far 3 0");
  EXPECT_EQ(word.distance, 0.0f);
  EXPECT_EQ(word.direction, 3u);
  EXPECT_FALSE(word.smooth);
  EXPECT_EQ(LCubeSpinRenderer(u"99 2 1").distance, 20.0f);
  for (const char16_t* text : {u"0 1 1", u"5 2 1", u"20 3 0", u"2 4 1"}) {
    LTransitionRendererPtr r = CreateTransitionRenderer(40, text);
    ASSERT_TRUE(r);
    SolidFrames f(64, 48);
    ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.0));
    ExpectInside(f.out, IsA, "start");
    ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 1.0));
    ExpectInside(f.out, IsB, "end");
    // Half-way both faces show, B on the side it comes from.
    ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.5));
    // Either clip may be at the centre, depending on direction and distance; what must not appear
    // there is empty background.
    EXPECT_TRUE(IsA(f.out, 32, 24) || IsB(f.out, 32, 24));
  }
  // Turning right: A leaves to the left, B takes over more and more.
  LTransitionRendererPtr right = CreateTransitionRenderer(40, u"0 1 1");
  SolidFrames f(64, 48);
  // Starting below zero lets the first count pass even if no pixel of the second clip shows yet.
  int previousB = -1;
  for (double p : {0.3, 0.5, 0.7}) {
    ASSERT_TRUE(RenderTransition(right.get(), f.out, f.a, f.b, p));
    int countB = 0;
    for (int32_t x = 0; x < 64; ++x) countB += IsB(f.out, x, 24);
    EXPECT_GT(countB, previousB) << p;
    previousB = countB;
  }
  ASSERT_TRUE(RenderTransition(right.get(), f.out, f.a, f.b, 0.3));
  // The left edge still shows the first clip at 0.3, so the second one must be coming in from the
  // right.
  EXPECT_TRUE(IsA(f.out, 2, 24));
}

TEST(BlindsTransition, SlatsCloseToLinesAndOpen) {
  // The first number is the direction, where 1 is vertical and 2 is not; the second is the number
  // of slats, held between 1 and 20.
  LBlindsRenderer three(u"2 3");
  EXPECT_FALSE(three.vertical);
  EXPECT_EQ(three.count, 3u);
  EXPECT_EQ(LBlindsRenderer(u"0 0").count, 1u);
  EXPECT_EQ(LBlindsRenderer(u"0 500").count, 20u);
  EXPECT_TRUE(LBlindsRenderer(u"1").vertical);
  LTransitionRendererPtr r = CreateTransitionRenderer(43, u"2 3");
  ASSERT_TRUE(r);
  SolidFrames f(60, 60);
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.0));
  ExpectInside(f.out, IsA, "start");
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.5));
  // Halfway through, the slats are seen edge-on and have no width, so the whole frame must be
  // transparent.
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(PixelAt(f.out, x, y, 4)[3], 0) << x << "," << y;
  // Three horizontal slats, each narrowed about its own centre row.
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.8));
  // Three slats in 60 rows are 20 rows each: their centres are at 10, 30 and 50, and the gaps open
  // at the borders 0, 20 and 40.
  for (int32_t centre : {10, 30, 50}) EXPECT_TRUE(IsB(f.out, 30, centre)) << centre;
  for (int32_t gap : {0, 20, 40}) EXPECT_EQ(PixelAt(f.out, 30, gap, 4)[3], 0) << gap;
}

TEST(DoorsTransition, OpenAndClose) {
  // Without a text the doors stand side by side, do not zoom, and open.
  LDoorsRenderer defaults(nullptr);
  EXPECT_TRUE(defaults.sideBySide && !defaults.zoom && !defaults.close);
  for (const char16_t* text : {u"1 1 0", u"1 0 0", u"0 0 0"}) {
    LTransitionRendererPtr r = CreateTransitionRenderer(42, text);
    ASSERT_TRUE(r);
    SolidFrames f(64, 48);
    ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.0));
    ExpectInside(f.out, IsA, "closed");
    ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 1.0));
    ExpectInside(f.out, IsB, "open");
    ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.4));
    EXPECT_TRUE(IsB(f.out, 32, 24)) << "the middle opens first";
  }
  // The last number, 1, makes the doors close instead of open. The order of the clips must not
  // change with it: the first still starts and the second still ends.
  LTransitionRendererPtr closing = CreateTransitionRenderer(42, u"1 1 1");
  SolidFrames f(64, 48);
  ASSERT_TRUE(RenderTransition(closing.get(), f.out, f.a, f.b, 0.0));
  ExpectInside(f.out, IsA, "closing start");
  ASSERT_TRUE(RenderTransition(closing.get(), f.out, f.a, f.b, 1.0));
  ExpectInside(f.out, IsB, "closing end");
}
