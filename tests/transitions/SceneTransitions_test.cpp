#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/FlipRenderer.h"
#include "transitions/PageFlipRenderer.h"
#include "transitions/RollRenderer.h"
#include "transitions/TransitionTypes.h"

namespace {

bool NoScene() { return false; }

}  // namespace

TEST(FlipTransition, FrontBackAndEdgeOn) {
  LTransitionRendererPtr r = CreateTransitionRenderer(31, nullptr);
  ASSERT_TRUE(r);
  SolidFrames f(64, 48);
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.0));
  EXPECT_TRUE(SamePixels(f.out, f.a));
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 1.0));
  EXPECT_TRUE(IsB(f.out, 1, 1));
  EXPECT_TRUE(IsB(f.out, 62, 46));
  // Edge-on: at most a sliver in the middle columns, the rest transparent.
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.5));
  int drawn = 0;
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x)
      if (Word32(f.out, x, y) != 0) {
        ++drawn;
        EXPECT_NEAR(x, 32, 2);
      }
  EXPECT_LE(drawn, 4 * 48);
  // A quarter turn in: the card is narrower than the frame, A still shows.
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.25));
  EXPECT_TRUE(IsA(f.out, 32, 24));
  EXPECT_EQ(Word32(f.out, 0, 24), 0u);
}

// B on the back of the card is not mirrored: its left column stays left.
TEST(FlipTransition, BackIsUpright) {
  LTransitionRendererPtr r = CreateTransitionRenderer(31, nullptr);
  SolidFrames f(64, 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 32; ++x) std::memcpy(f.b.GetBits() + y * f.b.stride0 + 4 * x, "\xC8\x0A\x0A\xFF", 4);
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 1.0));
  EXPECT_TRUE(IsA(f.out, 8, 24));  // B's left half is the A-coloured one
  EXPECT_TRUE(IsB(f.out, 56, 24));
}

TEST(PageCurlTransition, FlatAtTheStartAndAnglesStepAtAThird) {
  LTransitionRendererPtr r = CreateTransitionRenderer(32, u"00");
  ASSERT_TRUE(r);
  SolidFrames f(64, 48);
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.0));
  for (int32_t y = 1; y < 47; y += 5)
    for (int32_t x = 1; x < 63; x += 5) EXPECT_TRUE(IsA(f.out, x, y)) << x << "," << y;
  // Late in the curl the page has turned away and B shows.
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.9));
  EXPECT_TRUE(IsB(f.out, 60, 4));
  double t0, r0, t1, r1;
  PageCurlDegrees(0.3329999999, &t0, &r0);
  PageCurlDegrees(0.333, &t1, &r1);
  EXPECT_NEAR(t0 - t1, 0.0675, 1e-6);
  EXPECT_EQ(r1, 0.0);
  LPageCurlRenderer none(nullptr), one(u"1"), both(u"11");
  EXPECT_FALSE(none.Left() || none.Top());
  EXPECT_TRUE(one.Left());
  EXPECT_FALSE(one.Top());
  EXPECT_TRUE(both.Left() && both.Top());
}

TEST(RollTransition, TurnsAboutTheBottomRightCorner) {
  for (bool scene : {true, false}) {
    if (!scene) SetSceneRendererProbeForTesting(NoScene);
    LTransitionRendererPtr r = CreateTransitionRenderer(33, nullptr);
    ASSERT_TRUE(r) << scene;
    SolidFrames f(64, 64);
    ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.0));
    EXPECT_TRUE(IsA(f.out, 2, 2)) << scene;
    EXPECT_TRUE(IsA(f.out, 61, 61)) << scene;
    // 45 degrees clockwise about (64, 64): A's bottom edge runs along the
    // diagonal x = y; A lies above it, B shows below.
    ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.5));
    EXPECT_TRUE(IsB(f.out, 10, 50)) << scene;
    EXPECT_TRUE(IsB(f.out, 2, 2)) << scene;
    EXPECT_TRUE(IsA(f.out, 55, 40)) << scene;
    EXPECT_TRUE(IsA(f.out, 50, 10)) << scene;
    ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 1.0));
    EXPECT_TRUE(IsB(f.out, 32, 32)) << scene;
    SetSceneRendererProbeForTesting(nullptr);
  }
}

// Without the scene renderer the 3D types have no renderer; Roll draws the
// same picture through the drawing surface.
TEST(SceneTransitions, ProbedOffAndTwoThreads) {
  SetSceneRendererProbeForTesting(NoScene);
  for (int32_t id : {29, 31, 32, 40, 42, 43, 44}) EXPECT_FALSE(CreateTransitionRenderer(id, nullptr)) << id;
  LTransitionRendererPtr surfaceRoll = CreateTransitionRenderer(33, nullptr);
  SolidFrames viaSurface(64, 64);
  MakePattern(viaSurface.a, 64, 64, 1);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) viaSurface.a.GetBits()[y * viaSurface.a.stride0 + 4 * x + 3] = 255;
  ASSERT_TRUE(RenderTransition(surfaceRoll.get(), viaSurface.out, viaSurface.a, viaSurface.b, 0.3));
  SetSceneRendererProbeForTesting(nullptr);
  LTransitionRendererPtr sceneRoll = CreateTransitionRenderer(33, nullptr);
  LImageBuffer viaScene;
  MakeImage(viaScene, kPixelBgra32, 64, 64);
  ASSERT_TRUE(RenderTransition(sceneRoll.get(), viaScene, viaSurface.a, viaSurface.b, 0.3));
  int64_t far = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      for (int c = 0; c < 4; ++c)
        if (std::abs(PixelAt(viaScene, x, y, 4)[c] - PixelAt(viaSurface.out, x, y, 4)[c]) > 40) ++far;
  EXPECT_LT(far, 64 * 4 * 3);  // only along the turned edge
  // One renderer, frames from two threads in turn: each is drawn.
  LTransitionRendererPtr flip = CreateTransitionRenderer(31, nullptr);
  for (int round = 0; round < 2; ++round) {
    SolidFrames f(64, 48);
    bool ok = false;
    std::thread([&] { ok = RenderTransition(flip.get(), f.out, f.a, f.b, 0.0); }).join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(SamePixels(f.out, f.a));
    f.out.Clear();
    EXPECT_TRUE(RenderTransition(flip.get(), f.out, f.a, f.b, 0.0));
    EXPECT_TRUE(SamePixels(f.out, f.a));
  }
}

TEST(PageFlipTransition, SplitFlapAndEnds) {
  // "11" (top left) at h = 100: (0, 0) from B, (60, 50) from A.
  EXPECT_TRUE(PageFlipShowsB(0, 0, 120, 80, 100.0f, true, true));
  EXPECT_FALSE(PageFlipShowsB(60, 50, 120, 80, 100.0f, true, true));
  EXPECT_TRUE(PageFlipShowsB(119, 79, 120, 80, 100.0f, false, false));
  LPageFlipRenderer none(nullptr), one(u"0");
  EXPECT_TRUE(none.Left() && none.Top());
  EXPECT_TRUE(!one.Left() && one.Top());
  EXPECT_NEAR(EllipseMajorAxisForPerimeter(3.14159265358979323846 * 10, 10), 10, 1e-6);  // a circle
  EXPECT_EQ(EllipseMajorAxisForPerimeter(10, 5), -1);
  EXPECT_EQ(EllipseMajorAxisForPerimeter(NAN, 5), -1);

  LTransitionRendererPtr r = CreateTransitionRenderer(56, u"11");
  ASSERT_TRUE(r);
  SolidFrames f(120, 80);
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.0));
  EXPECT_TRUE(SamePixels(f.out, f.a));
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.5));
  EXPECT_TRUE(IsB(f.out, 2, 2));
  EXPECT_TRUE(IsA(f.out, 118, 78));
  // The flap face is light grey just past the fold line.
  EXPECT_EQ(Word32(f.out, 55, 55), 0xFFE1E1E1u);
  ASSERT_TRUE(RenderTransition(r.get(), f.out, f.a, f.b, 0.999));
  EXPECT_TRUE(IsB(f.out, 60, 40));
}
