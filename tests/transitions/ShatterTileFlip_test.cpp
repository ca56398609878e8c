/*
 * Checks two transitions that cut the picture into pieces, shatter and tile flip. The tests first
 * examine the prepared data, piece speeds and spins or tile start times, and then render frames
 * through the factory ids 29 and 44. Random values must repeat from one renderer to the next, or
 * two renderers would draw different frames for the same progress.
 */
#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/ShatterRenderer.h"
#include "transitions/TileFlipRenderer.h"
#include "transitions/TransitionTypes.h"

namespace {

// Equal within the tolerance, the outer two rows and columns left out
// (where the perspective edge meets the frame's).
bool Near(const LImageBuffer& x, const LImageBuffer& y, int tolerance) {
  // Rows count pixels but c counts bytes, so 8 is two pixels and the images must be 32-bit. The
  // size comes from x alone, so y must be at least as large. With four rows or fewer nothing is
  // compared and the result is true.
  for (int32_t r = 2; r < x.height - 2; ++r)
    for (int32_t c = 8; c < 4 * (x.width - 2); ++c)
      if (std::abs(ImagePlane(x, 0)[r * x.stride0 + c] - ImagePlane(y, 0)[r * y.stride0 + c]) > tolerance) return false;
  return true;
}

}  // namespace

TEST(ShatterTransition, PiecesFadeFromAQuarterAndAreGoneAtTheEnd) {
  LShatterRenderer one, two;
  ASSERT_EQ(one.Pieces().size(), 10000u);
  double fastest = 0, slowest = 100;
  for (size_t k = 0; k < 10000; ++k) {
    EXPECT_EQ(one.Pieces()[k].speed, two.Pieces()[k].speed);
    EXPECT_EQ(one.Pieces()[k].spin, two.Pieces()[k].spin);
    fastest = std::max(fastest, one.Pieces()[k].speed);
    slowest = std::min(slowest, one.Pieces()[k].speed);
    EXPECT_GE(one.Pieces()[k].spin, 0);
    EXPECT_LE(one.Pieces()[k].spin, 1080);
  }
  EXPECT_GE(slowest, 4);
  EXPECT_LT(fastest, 8);
  // At 0.25 the speed-8 pieces reach 2, where the fading begins.
  EXPECT_EQ(ShatterPieceOpacity(0.25 * 8), 1.0f);
  EXPECT_LT(ShatterPieceOpacity(0.26 * 8), 1.0f);
  // The slowest speed is 4, so at progress 1 each piece has reached at least 4 and is invisible;
  // the last frame can therefore equal b exactly.
  EXPECT_EQ(ShatterPieceOpacity(4.0), 0.0f);
  LTransitionRendererPtr r = CreateTransitionRenderer(29, nullptr);
  ASSERT_TRUE(r);
  SolidFrames f(100, 100);
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.0));
  EXPECT_TRUE(Near(f.out, f.a, 2));
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 1.0));
  EXPECT_TRUE(SamePixels(f.out, f.b));
  // Two renderers draw the same pieces.
  LTransitionRendererPtr other = CreateTransitionRenderer(29, nullptr);
  SolidFrames g(100, 100);
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.4));
  ASSERT_TRUE(RenderTransition(other.get(), g.out, g.a, g.b, 0.4));
  EXPECT_TRUE(SamePixels(f.out, g.out));
  // Rules out that the two frames agree merely because nothing has moved yet.
  EXPECT_FALSE(Near(f.out, f.a, 2));
}

TEST(TileFlipTransition, SweepTimingAndEnds) {
  LTileFlipRenderer right(u"5 5 2 0 0");
  for (uint32_t j = 0; j < 5; ++j) {
    EXPECT_DOUBLE_EQ(right.StartOf(0, j), 0.0);   // column 0 turns during 0 .. 0.1
    EXPECT_NEAR(right.StartOf(4, j), 0.9, 1e-12);  // column 4 during 0.9 .. 1
  }
  EXPECT_DOUBLE_EQ(LTileFlipRenderer(u"1 1 1 0 0").StartOf(0, 0), 0.9);
  EXPECT_DOUBLE_EQ(LTileFlipRenderer(u"1 1 0 0 0").StartOf(0, 0), 0.0);
  LTileFlipRenderer clamped(u"0 5000 0 1 1");
  EXPECT_EQ(clamped.columns, 1u);
  EXPECT_EQ(clamped.rows, 100u);
  // Four numbers instead of five: the 3 x 3 grid is ignored and the default of 5 columns is used.
  LTileFlipRenderer fewer(u"3 3 2 0");
  EXPECT_EQ(fewer.columns, 5u);
  EXPECT_FALSE(fewer.stagger);
  EXPECT_TRUE(fewer.fold);
  // The random order is the same for every renderer.
  LTileFlipRenderer r1(u"6 4 0 1 1"), r2(u"6 4 0 1 1");
  for (uint32_t j = 0; j < 4; ++j)
    for (uint32_t k = 0; k < 6; ++k) {
      EXPECT_EQ(r1.StartOf(k, j), r2.StartOf(k, j));
      // A turn lasts 0.1, so a later start would not finish by progress 1.
      EXPECT_LE(r1.StartOf(k, j), 0.9);
    }
  for (const char16_t* text : {u"5 5 0 1 1", u"5 5 2 0 0", u"4 3 7 1 0", u"3 3 4 0 1"}) {
    LTransitionRendererPtr r = CreateTransitionRenderer(44, text);
    ASSERT_TRUE(r);
    SolidFrames f(60, 60);
    ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.0));
    EXPECT_TRUE(Near(f.out, f.a, 2)) << static_cast<const void*>(text);
    ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 1.0));
    EXPECT_TRUE(Near(f.out, f.b, 2));
  }
  // Right without fold: mid-way the left columns show B, the right ones A.
  LTransitionRendererPtr sweep = CreateTransitionRenderer(44, u"5 5 2 0 0");
  SolidFrames f(60, 60);
  ASSERT_TRUE(RenderTransition(sweep.get(), f.out, f.a, f.b, 0.5));
  // Tiles are 12 pixels wide: x 6 lies in column 0, finished at 0.1, and x 54 in column 4, which
  // starts at 0.9.
  EXPECT_EQ(PixelAt(f.out, 6, 30, 4)[1], 200);
  EXPECT_EQ(PixelAt(f.out, 54, 30, 4)[0], 200);
}
