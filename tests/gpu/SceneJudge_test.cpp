// The scene renderer against Mesa's llvmpipe: the same depth-tested
// overlapping triangles under a textured quad at opacity 0.5, drawn by
// OpenGL fixed function through EGL without a display.
#include <gtest/gtest.h>

#include "MesaJudge.h"
#include "SceneTestSupport.h"
#include "gpu/SceneRasterizer.h"

namespace {

using namespace mesa_judge;

TEST(SceneJudge, OverlappingTrianglesUnderHalfOpaqueQuadMatchLlvmpipe) {
  SolidTexture red = Solid(40, 30, 220, 255), green = Solid(30, 200, 60, 255);
  SolidTexture ramp = GradientTexture(24, 16);
  std::vector<DrawCall> calls;
  // Two triangles piercing each other in depth.
  calls.push_back({{{-0.9f, -0.8f, -0.6f, 0, 0}, {0.8f, -0.6f, 0.6f, 1, 0}, {-0.2f, 0.9f, -0.6f, 0, 1}},
                   &red, {255, 255, 255, 255}, false});
  calls.push_back({{{0.9f, -0.9f, -0.5f, 0, 0}, {-0.8f, -0.2f, 0.5f, 1, 0}, {0.3f, 0.85f, -0.2f, 0, 1}},
                   &green, {255, 255, 255, 255}, false});
  // The textured quad in front at opacity 0.5.
  calls.push_back({Quad(-0.7f, 0.7f, 0.75f, -0.65f, -0.9f), &ramp, {255, 255, 255, 128}, true});

  int step = 0;
  std::vector<uint8_t> theirs = DrawWithMesa(calls, &step);
  if (theirs.empty()) GTEST_SKIP() << "no EGL/llvmpipe context (failed after step " << step << ")";
  LSceneRasterizer scene;
  ASSERT_TRUE(scene.SetTarget(kW, kH, false));
  scene.EnableDepthTest(true);
  for (const DrawCall& call : calls) {
    scene.EnableAlphaBlend(call.blend);
    scene.SetTextureFactor(call.factor);
    ASSERT_TRUE(scene.DrawTriangles(call.vertices.data(), int32_t(call.vertices.size() / 3), call.texture->View()));
  }
  std::vector<uint8_t> ours(kW * kH * 4);
  ASSERT_TRUE(scene.ReadBack(ours.data(), kW * 4));
  int compared = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      if (IsEdge(ours, x, y) || IsEdge(theirs, x, y)) continue;
      ++compared;
      for (int c = 0; c < 4; ++c) {
        int d = std::abs(ours[(y * kW + x) * 4 + c] - theirs[(y * kW + x) * 4 + c]);
        ASSERT_LE(d, 2) << "pixel " << x << "," << y << " channel " << c;
      }
    }
  EXPECT_GT(compared, kW * kH / 2);
}

}  // namespace
