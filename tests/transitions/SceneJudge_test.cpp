// The 3D types against Mesa's llvmpipe: Flip's card, Cube Spin's two faces
// and the Doors drawn through the same matrices with the same depth rule, compared
// away from the edges within 2 levels.
#include <gtest/gtest.h>

#include "../gpu/MesaJudge.h"
#include "TransitionTestSupport.h"
#include "transitions/HingeRenderers.h"
#include "transitions/SceneQuads.h"
#include "transitions/TransitionTypes.h"

namespace {

using namespace mesa_judge;

// The quad (-s .. s) as P2 P3 P0 and P3 P1 P0, the picture upright.
DrawCall QuadCall(float s, const SolidTexture& texture, const LMatrix4& m) {
  DrawCall call{{{-s, s, 0, 0, 0}, {s, s, 0, 1, 0}, {-s, -s, 0, 0, 1}, {s, s, 0, 1, 0}, {s, -s, 0, 1, 1},
                 {-s, -s, 0, 0, 1}},
                &texture, {255, 255, 255, 255}, true};
  std::copy_n(m.m, 16, call.matrix);
  return call;
}

void FillFrom(LImageBuffer& image, const SolidTexture& texture) {
  MakeImage(image, kPixelBgra32, kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    std::memcpy(image.GetBits() + y * image.stride0, texture.pixels.data() + size_t(y) * kW * 4, size_t(kW) * 4);
}

// A quad of the renderers as a draw call: P2 P3 P0 and P3 P1 P0.
DrawCall SceneQuadCall(const LSceneQuad& q, const SolidTexture& texture, bool depthTest) {
  auto at = [&](int i, float u, float v) {
    return LSceneVertex{q.corners.p[i][0], q.corners.p[i][1], q.corners.p[i][2], u, v};
  };
  const float vb = 1 - q.rect.bottom, vt = 1 - q.rect.top;
  const LSceneVertex p0 = at(0, q.rect.left, vb), p1 = at(1, q.rect.right, vb), p2 = at(2, q.rect.left, vt),
                     p3 = at(3, q.rect.right, vt);
  DrawCall call{{p2, p3, p0, p3, p1, p0}, &texture, {255, 255, 255, 255}, false, depthTest};
  std::copy_n(q.matrix.m, 16, call.matrix);
  return call;
}

// Ours against theirs; false (skipped) when there is no llvmpipe context.
bool Judge(const LImageBuffer& out, const std::vector<DrawCall>& calls, double p) {
  int step = 0;
  const std::vector<uint8_t> theirs = DrawWithMesa(calls, &step);
  if (theirs.empty()) return false;
  std::vector<uint8_t> ours(size_t(kW) * kH * 4);
  for (int32_t y = 0; y < kH; ++y) std::memcpy(&ours[size_t(y) * kW * 4], PixelAt(out, 0, y, 4), size_t(kW) * 4);
  int compared = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      if (IsEdge(ours, x, y) || IsEdge(theirs, x, y)) continue;
      ++compared;
      for (int c = 0; c < 4; ++c)
        EXPECT_LE(std::abs(ours[(y * kW + x) * 4 + c] - theirs[(y * kW + x) * 4 + c]), 2)
            << "p " << p << " pixel " << x << "," << y << " channel " << c;
    }
  EXPECT_GT(compared, kW * kH / 3) << p;
  return true;
}

}  // namespace

TEST(SceneTransitionJudge, FlipMatchesLlvmpipe) {
  const SolidTexture ramp = GradientTexture(kW, kH);
  LImageBuffer a, b, out;
  FillFrom(a, ramp);
  MakeSolid(b, kPixelBgra32, kW, kH, {10, 200, 10, 255});
  MakeImage(out, kPixelBgra32, kW, kH);
  LTransitionRendererPtr r = CreateTransitionRenderer(31, nullptr);
  ASSERT_TRUE(r);
  for (double p : {0.15, 0.3, 0.45}) {
    ASSERT_TRUE(RenderTransition(r.get(), out, a, b, p));
    const LMatrix4 m = MultiplyMatrix(
        MultiplyMatrix(RotationMatrix(1, -p * 180.0), MultiplyMatrix(ScalingMatrix(2, 2, 1), TranslationMatrix(0, 0, -2))),
        ScenePerspective());
    if (!Judge(out, {QuadCall(1, ramp, m)}, p)) GTEST_SKIP() << "no EGL/llvmpipe context";
  }
}

TEST(SceneTransitionJudge, CubeSpinMatchesLlvmpipe) {
  const SolidTexture rampA = GradientTexture(kW, kH);
  SolidTexture rampB = GradientTexture(kW, kH);
  for (size_t i = 0; i < rampB.pixels.size(); i += 4) std::swap(rampB.pixels[i], rampB.pixels[i + 1]);
  LImageBuffer a, b, out;
  FillFrom(a, rampA);
  FillFrom(b, rampB);
  MakeImage(out, kPixelBgra32, kW, kH);
  for (const char16_t* text : {u"0 1 1", u"6 3 0"}) {
    LCubeSpinRenderer r(text);
    for (double p : {0.25, 0.6}) {
      ASSERT_TRUE(RenderTransition(&r, out, a, b, p));
      LMatrix4 ma, mb;
      CubeSpinMatrices(r.distance, r.direction, r.smooth, p, &ma, &mb);
      if (!Judge(out, {QuadCall(2, rampA, ma), QuadCall(2, rampB, mb)}, p)) GTEST_SKIP() << "no EGL/llvmpipe context";
    }
  }
}

// The doors carry a ramp, the picture behind them is one colour, so that
// every door edge counts as an edge.
TEST(SceneTransitionJudge, DoorsMatchLlvmpipe) {
  const SolidTexture ramp = GradientTexture(kW, kH);
  SolidTexture flat = GradientTexture(kW, kH);
  for (size_t i = 0; i < flat.pixels.size(); i += 4) flat.pixels[i] = 20, flat.pixels[i + 1] = 220, flat.pixels[i + 2] = 40;
  for (const char16_t* text : {u"1 1 0", u"0 0 1", u"1 0 0"}) {
    LDoorsRenderer r(text);
    LImageBuffer a, b, out;
    FillFrom(a, r.close ? flat : ramp);
    FillFrom(b, r.close ? ramp : flat);
    MakeImage(out, kPixelBgra32, kW, kH);
    for (double p : {0.1, 0.3, 0.6}) {
      ASSERT_TRUE(RenderTransition(&r, out, a, b, p));
      LSceneQuad quads[3];
      DoorsQuads(r.sideBySide, r.zoom, r.close, p, quads);
      if (!Judge(out, {SceneQuadCall(quads[0], flat, false), SceneQuadCall(quads[1], ramp, false),
                       SceneQuadCall(quads[2], ramp, false)},
                 p))
        GTEST_SKIP() << "no EGL/llvmpipe context";
    }
  }
}
