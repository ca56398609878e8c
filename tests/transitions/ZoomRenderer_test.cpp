#include <cmath>

#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/TransitionTypes.h"
#include "transitions/ZoomRenderer.h"

TEST(ZoomTransition, RectanglesOfTheExamples) {
  LZoomRect place, view;
  LZoomRenderer centre(ParseZoomParams(u"0 0 0 0 50 50 50 50"));
  centre.RectsAt(0.5, true, 800, 400, &place, &view);
  EXPECT_EQ(view.left, 100);  // W / 8 .. 7W / 8
  EXPECT_EQ(view.right, 700);
  EXPECT_EQ(view.top, 50);
  EXPECT_EQ(view.bottom, 350);
  centre.RectsAt(0.5, false, 800, 400, &place, &view);
  EXPECT_EQ(view.left, 100);
  EXPECT_EQ(view.right, 700);
  centre.RectsAt(1.0, true, 800, 400, &place, &view);
  EXPECT_EQ(view.left, 200);
  EXPECT_EQ(view.bottom, 300);

  LZoomRenderer left(ParseZoomParams(u"-0.5 0 0 0 0 0 0 0"));
  left.RectsAt(1.0, true, 800, 400, &place, &view);
  EXPECT_EQ(place.left, 400);
  EXPECT_EQ(place.right, 800);
  EXPECT_EQ(view.left, 600);
  EXPECT_EQ(view.top, 100);
  EXPECT_EQ(view.right, 800);
  EXPECT_EQ(view.bottom, 300);
}

TEST(ZoomTransition, Pictures) {
  LImageBuffer a, b, out, first;
  MakePattern(a, 16, 8, 1);
  MakePattern(b, 16, 8, 2);
  MakeImage(out, kPixelBgra32, 16, 8);
  MakeImage(first, kPixelBgra32, 16, 8);
  // The default text: A's view leaves the frame at 1, so A is cleared; t 0
  // copies A.
  LZoomRenderer corner(ParseZoomParams(u"-1.0 1.0 -1.0 1.0 0 0 0 0"));
  corner.ZoomClip(first, a, 1.0, true);
  EXPECT_EQ(Word32(first, 5, 5), 0u);
  corner.ZoomClip(first, b, 0.0, false);
  EXPECT_EQ(Word32(first, 5, 5), 0u);
  corner.ZoomClip(first, a, 0.0, true);
  EXPECT_TRUE(SamePixels(first, a));
  // A x = -0.5 at 1: the right quarter strip of A, enlarged to half the
  // width, is drawn from x = 0; the right half is clear.
  LImageBuffer flat;
  MakeSolid(flat, kPixelBgra32, 16, 8, {40, 50, 60, 255});
  LZoomRenderer left(ParseZoomParams(u"-0.5 0 0 0 0 0 0 0"));
  left.ZoomClip(first, flat, 1.0, true);
  EXPECT_EQ(Word32(first, 0, 0), Word32(flat, 0, 0));
  EXPECT_EQ(Word32(first, 7, 7), Word32(flat, 0, 0));
  EXPECT_EQ(Word32(first, 8, 0), 0u);
  // Through the factory, the middle is a cross fade of the zoomed clips.
  LTransitionRendererPtr r = CreateTransitionRenderer(34, u"0 0 0 0 50 50 50 50");
  ASSERT_TRUE(r);
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 1.0));
  EXPECT_TRUE(SamePixels(out, b));
}

TEST(ZoomTransition, ParameterTexts) {
  struct Case {
    const char16_t* text;
    double ax, by;
    int32_t aRectX;
  } cases[] = {{u"-1.0 1.0 -1.0 1.0 0 0 0 0", -1, 1, 0},
               {u"0.25 0 0 0.5 1 2 3", 0, 0, 50},  // seven fields: defaults
               {u"x 0 0 0 1 2 3 4", 0, 0, 50},
               {u"1e9 0 0 -1e9 1 2 3 4", 10, -10, 1},
               {u"0 0 0 1e999 1 2 3 4", 0, 10, 1}};
  for (const Case& c : cases) {
    LZoomParams p = ParseZoomParams(c.text);
    EXPECT_EQ(p.ax, c.ax);
    EXPECT_EQ(p.by, c.by);
    EXPECT_EQ(p.aRectX, c.aRectX);
  }
}

// The scene renderer's variant draws through the rectangle-zoom nodes: with
// the places in the middle it gives the CPU variant's picture all through,
// with the default text both show A at the start and B at the end (the
// other clip's view lies outside the frame and is cleared). Off-centre
// places differ between the two in between: the CPU variant draws its
// view into the moving shifted frame.
TEST(ZoomTransition, BothVariantsAgree) {
  LImageBuffer a, b, cpu, nodes;
  MakeImage(a, kPixelBgra32, 64, 48);
  MakeImage(b, kPixelBgra32, 64, 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      uint8_t* pa = a.GetBits() + y * a.stride0 + 4 * x;
      uint8_t* pb = b.GetBits() + y * b.stride0 + 4 * x;
      pa[0] = uint8_t(x * 4), pa[1] = uint8_t(y * 5), pa[2] = 90, pa[3] = 255;
      pb[0] = 30, pb[1] = uint8_t(x * 3), pb[2] = uint8_t(y * 4), pb[3] = 255;
    }
  MakeImage(cpu, kPixelBgra32, 64, 48);
  MakeImage(nodes, kPixelBgra32, 64, 48);
  struct Case {
    const char16_t* text;
    double t;
  } cases[] = {{u"0 0 0 0 50 50 50 50", 0.0},        {u"0 0 0 0 50 50 50 50", 0.3},
               {u"0 0 0 0 50 50 50 50", 0.5},        {u"0 0 0 0 50 50 50 50", 1.0},
               {u"-1.0 1.0 -1.0 1.0 0 0 0 0", 0.0}, {u"-1.0 1.0 -1.0 1.0 0 0 0 0", 1.0}};
  for (const auto& [text, t] : cases) {
    {
      LZoomRenderer onCpu(ParseZoomParams(text), false), throughNodes(ParseZoomParams(text), true);
      ASSERT_TRUE(onCpu.Render(cpu, a, b, t));
      ASSERT_TRUE(throughNodes.Render(nodes, a, b, t));
      int far = 0;
      for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
          for (int c = 0; c < 4; ++c) far += std::abs(PixelAt(cpu, x, y, 4)[c] - PixelAt(nodes, x, y, 4)[c]) > 24;
      EXPECT_LT(far, 64 * 4 * 2) << t;  // only along the edges of a view
    }
  }
}
