#include "gpu/SceneRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneTestSupport.h"

namespace {

TEST(SceneRasterizer, FullTargetQuadMapsTexelsOneToOne) {
  SolidTexture texture = GradientTexture(37, 21);
  LSceneRasterizer scene;
  ASSERT_TRUE(scene.SetTarget(37, 21, false));
  std::vector<LSceneVertex> quad = Quad(-1, 1, 1, -1, 0);
  ASSERT_TRUE(scene.DrawTriangles(quad.data(), 2, texture.View()));
  std::vector<uint8_t> out(37 * 21 * 4);
  ASSERT_TRUE(scene.ReadBack(out.data(), 37 * 4));
  EXPECT_EQ(out, texture.pixels);
}

TEST(SceneRasterizer, NearerTriangleWinsWhateverTheOrder) {
  SolidTexture red = Solid(0, 0, 255, 255), blue = Solid(255, 0, 0, 255);
  for (bool nearFirst : {false, true}) {
    LSceneRasterizer scene;
    ASSERT_TRUE(scene.SetTarget(16, 16, false));
    scene.EnableDepthTest(true);
    std::vector<LSceneVertex> nearQuad = Quad(-1, 1, 1, -1, -0.5f), farQuad = Quad(-1, 1, 1, -1, 0.5f);
    if (nearFirst) scene.DrawTriangles(nearQuad.data(), 2, red.View());
    scene.DrawTriangles(farQuad.data(), 2, blue.View());
    if (!nearFirst) scene.DrawTriangles(nearQuad.data(), 2, red.View());
    std::vector<uint8_t> out(16 * 16 * 4);
    scene.ReadBack(out.data(), 64);
    EXPECT_EQ(out[8 * 64 + 8 * 4 + 2], 255) << nearFirst;
    EXPECT_EQ(out[8 * 64 + 8 * 4 + 0], 0) << nearFirst;
  }
}

TEST(SceneRasterizer, HalfOpacityBlendsByTheTextureFactor) {
  SolidTexture white = Solid(255, 255, 255, 255), black = Solid(0, 0, 0, 255);
  LSceneRasterizer scene;
  ASSERT_TRUE(scene.SetTarget(8, 8, true));
  std::vector<LSceneVertex> quad = Quad(-1, 1, 1, -1, 0);
  scene.DrawTriangles(quad.data(), 2, black.View());
  scene.EnableAlphaBlend(true);
  const uint8_t half[4] = {255, 255, 255, 128};
  scene.SetTextureFactor(half);
  scene.DrawTriangles(quad.data(), 2, white.View());
  std::vector<uint8_t> out(8 * 8 * 4);
  scene.ReadBack(out.data(), 32);
  EXPECT_NEAR(out[4 * 32 + 4 * 4], 128, 1);
}

TEST(SceneRasterizer, RefusesNonFiniteInputAndClipsBehindTheViewer) {
  LSceneRasterizer scene;
  ASSERT_TRUE(scene.SetTarget(8, 8, false));
  float bad[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bad[5] = NAN;
  EXPECT_FALSE(scene.SetTransform(bad));
  bad[5] = INFINITY;
  EXPECT_FALSE(scene.SetTransform(bad));
  SolidTexture white = Solid(255, 255, 255, 255);
  std::vector<LSceneVertex> quad = Quad(-1, 1, 1, -1, 0);
  quad[1].x = NAN;
  EXPECT_FALSE(scene.DrawTriangles(quad.data(), 2, white.View()));
  // A perspective projection with a triangle reaching behind the eye: only
  // the part in front is drawn, nothing wraps around.
  float perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -0.2f, 0};
  ASSERT_TRUE(scene.SetTransform(perspective));
  LSceneVertex crossing[3] = {{-0.5f, -0.5f, -1, 0, 0}, {0.5f, -0.5f, -1, 1, 0}, {0, 0.5f, 5, 0.5f, 1}};
  EXPECT_TRUE(scene.DrawTriangles(crossing, 1, white.View()));
  std::vector<uint8_t> out(8 * 8 * 4);
  scene.ReadBack(out.data(), 32);
  EXPECT_EQ(out[0], 0);  // the top-left corner stays empty
  EXPECT_EQ(out[7 * 32 + 4 * 4 + 3], 255);  // the near bottom edge is drawn
}

}  // namespace
