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

// The supersampled target read back: every pixel the rounded mean of its
// 2 x 2 samples, over widths with and without a leftover of the vector steps.
TEST(SceneRasterizer, SupersampledReadBackAveragesTwoByTwo) {
  for (int32_t w : {8, 11}) {
    const int32_t h = 5;
    SolidTexture texture = GradientTexture(2 * w, 2 * h);
    for (size_t i = 0; i < texture.pixels.size(); ++i) texture.pixels[i] = static_cast<uint8_t>(i * 37 + i / 7);
    LSceneRasterizer scene;
    ASSERT_TRUE(scene.SetTarget(w, h, true));
    std::vector<LSceneVertex> quad = Quad(-1, 1, 1, -1, 0);
    ASSERT_TRUE(scene.DrawTriangles(quad.data(), 2, texture.View()));
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    ASSERT_TRUE(scene.ReadBack(out.data(), w * 4));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t c = 0; c < 4; ++c) {
          auto at = [&](int32_t sx, int32_t sy) { return int(texture.pixels[(static_cast<size_t>(sy) * 2 * w + sx) * 4 + c]); };
          int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
          ASSERT_EQ(out[(static_cast<size_t>(y) * w + x) * 4 + c], (sum + 2) / 4) << w << " " << x << " " << y;
        }
  }
}

// A clear after drawing leaves transparent black at depth 0 everywhere,
// also after a clear to a colour and after loading the target.
TEST(SceneRasterizer, ClearResetsWhateverWasWritten) {
  SolidTexture red = Solid(0, 0, 255, 255), blue = Solid(255, 0, 0, 255);
  const uint8_t grey[4] = {9, 9, 9, 9};
  for (int how = 0; how < 3; ++how) {
    LSceneRasterizer scene;
    ASSERT_TRUE(scene.SetTarget(16, 8, false));
    scene.EnableDepthTest(true);
    std::vector<LSceneVertex> nearQuad = Quad(-0.5f, 0.5f, 0.5f, -0.5f, -0.5f);
    std::vector<uint8_t> loaded(16 * 8 * 4, 7);
    if (how == 0) {
      ASSERT_TRUE(scene.DrawTriangles(nearQuad.data(), 2, red.View()));
    } else if (how == 1) {
      scene.ClearTo(grey, 1.0f);
    } else {
      ASSERT_TRUE(scene.LoadTarget(loaded.data(), 64));
    }
    scene.Clear();
    std::vector<uint8_t> out(16 * 8 * 4, 1);
    ASSERT_TRUE(scene.ReadBack(out.data(), 64));
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0)) << how;
    // A far quad drawn after the clear shows everywhere: no depth is left over.
    std::vector<LSceneVertex> farQuad = Quad(-1, 1, 1, -1, 0.9f);
    scene.DrawTriangles(farQuad.data(), 2, blue.View());
    ASSERT_TRUE(scene.ReadBack(out.data(), 64));
    for (size_t i = 0; i < out.size(); i += 4) ASSERT_EQ(out[i], 255) << how << " " << i;
  }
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

// Two triangles sharing a slanted edge cover every sample of their quad
// exactly once: half-opaque white over black shows no gap and no seam.
TEST(SceneRasterizer, SharedEdgesLeaveNoGapsAndNoSeams) {
  SolidTexture white = Solid(255, 255, 255, 128);
  for (int32_t size : {60, 61, 97}) {
    LSceneRasterizer scene;
    ASSERT_TRUE(scene.SetTarget(size, size - 13, true));
    const uint8_t black[4] = {0, 0, 0, 255};
    scene.ClearTo(black, 0);
    scene.EnableDepthTest(false);
    scene.EnableAlphaBlend(true);
    for (float left : {-1.0f, -0.5f, 0.0f, 0.5f}) {
      for (float top : {1.0f, 0.3f, -0.4f}) {
        std::vector<LSceneVertex> quad = Quad(left, top, left + 0.5f, top - 0.7f, 0);
        ASSERT_TRUE(scene.DrawTriangles(quad.data(), 2, white.View()));
      }
    }
    std::vector<uint8_t> out(static_cast<size_t>(size) * (size - 13) * 4);
    ASSERT_TRUE(scene.ReadBack(out.data(), size * 4));
    const int32_t h = size - 13;
    // Rows fully inside the drawn band (y from 1 down to -1.1): every pixel
    // is half white.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < size; ++x) ASSERT_NEAR(out[(static_cast<size_t>(y) * size + x) * 4], 128, 1) << x << "," << y;
  }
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
  quad[0].x = NAN;
  EXPECT_FALSE(scene.DrawTriangles(quad.data(), 2, white.View()));
  {
    // The triangle with the bad corner is dropped, the other one drawn.
    std::vector<uint8_t> drawn(8 * 8 * 4);
    scene.ReadBack(drawn.data(), 32);
    EXPECT_EQ(drawn[7 * 32 + 7 * 4 + 3], 255);  // bottom right: the second triangle
    EXPECT_EQ(drawn[0 * 32 + 0 * 4 + 3], 0);    // top left: only in the first
    scene.Clear();
  }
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

namespace {

TEST(SceneRasterizer, FastRectanglePathMatchesTheTriangles) {
  SolidTexture texture = GradientTexture(23, 17);
  struct { float l, t, r, b, z; } rects[] = {{-1, 1, 1, -1, 0}, {-0.63f, 0.41f, 0.77f, -0.9f, -0.3f},
                                            {0.8f, -0.2f, -0.5f, 0.9f, 0.2f}};
  for (auto r : rects) {
    LSceneRasterizer fast, general;
    ASSERT_TRUE(fast.SetTarget(61, 47, false));
    ASSERT_TRUE(general.SetTarget(61, 47, false));
    ASSERT_TRUE(fast.DrawRect(r.l, r.t, r.r, r.b, r.z, texture.View()));
    std::vector<LSceneVertex> quad = Quad(r.l, r.t, r.r, r.b, r.z);
    ASSERT_TRUE(general.DrawTriangles(quad.data(), 2, texture.View()));
    std::vector<uint8_t> a(61 * 47 * 4), b(61 * 47 * 4);
    fast.ReadBack(a.data(), 61 * 4);
    general.ReadBack(b.data(), 61 * 4);
    int coveredDifferently = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      if ((a[i - i % 4 + 3] == 0) != (b[i - i % 4 + 3] == 0)) {
        ++coveredDifferently;
        continue;
      }
      ASSERT_NEAR(a[i], b[i], 1) << r.l << " at " << i / 4;
    }
    EXPECT_EQ(coveredDifferently, 0);
  }
}

}  // namespace

namespace {

// Many triangles in one call go band by band; the picture must be the one
// the triangles give drawn one call each, seams between bands included.
TEST(SceneRasterizer, ManyTrianglesInOneCallDrawAsOneByOne) {
  SolidTexture texture = GradientTexture(29, 31);
  std::vector<LSceneVertex> triangles;
  uint32_t seed = 99;
  auto next = [&seed] { return ((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f; };
  for (int t = 0; t < 60; ++t)
    for (int k = 0; k < 3; ++k) triangles.push_back({next() * 2.4f - 1.2f, next() * 2.4f - 1.2f, next() * 2 - 1, next(), next()});
  float perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0.3f, 0, 0, 0, 1};
  std::vector<uint8_t> pictures[2];
  for (int oneByOne = 0; oneByOne < 2; ++oneByOne) {
    LSceneRasterizer scene;
    ASSERT_TRUE(scene.SetTarget(57, 100, false));
    scene.EnableDepthTest(true);
    scene.EnableAlphaBlend(true);
    ASSERT_TRUE(scene.SetTransform(perspective));
    if (oneByOne)
      for (int t = 0; t < 60; ++t) ASSERT_TRUE(scene.DrawTriangles(&triangles[t * 3], 1, texture.View()));
    else
      ASSERT_TRUE(scene.DrawTriangles(triangles.data(), 60, texture.View()));
    pictures[oneByOne].resize(57 * 100 * 4);
    ASSERT_TRUE(scene.ReadBack(pictures[oneByOne].data(), 57 * 4));
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

}  // namespace
