/*
 * Draws small scenes with the renderer and reads the pixels back into images to check blending,
 * depth, transforms, shader choice and device lifetime. A scene opens with Begin, which makes the
 * device when there is none or when another thread calls; uploads need that device. Draws follow,
 * and End or EndSceneToImage closes the scene and copies the target out, while EndScene only
 * closes it. Closing a scene that is not open fails. Depth runs opposite to z: z from -1 to 1
 * becomes depth 1 to 0, and the greater depth is nearer.
 */
#include "gpu/D3DRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "GpuImageSupport.h"

namespace {

class CountingRenderer : public LD3DRenderer {
 public:
  // Count the renderer's callbacks, which show how often device objects were set up and given up.
  int restored = 0, released = 0;

 protected:
  void RestoreDeviceObjects() override { ++restored; }
  void ReleaseDeviceObjects() override { ++released; }
};

void MakeSolid(LImageBuffer& image, int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  MakeBgra(image, w, h, [&](int32_t, int32_t, uint8_t* p) { p[0] = b, p[1] = g, p[2] = r, p[3] = a; });
}

TEST(D3DRenderer, SceneOfTwoTexturesAtHalfOpacityReadsBack) {
  LImageBuffer blueImage, redImage, target;
  MakeSolid(blueImage, 4, 4, 255, 0, 0, 255);
  MakeSolid(redImage, 4, 4, 0, 0, 255, 255);
  target.Set(kPixelBgra32, 20, 10);
  CountingRenderer renderer;
  LD3DTexture blue(&renderer), red(&renderer);
  EXPECT_FALSE(blue.Upload(blueImage));  // no device before the first scene
  for (int32_t quality : {0, 1}) {
    ASSERT_TRUE(renderer.Begin(target, quality));
    ASSERT_TRUE(blue.Upload(blueImage));
    ASSERT_TRUE(red.Upload(redImage));
    // The corners are left, top, right and bottom in a range of -1 to 1 with the top at 1,
    // followed by z. The values -1, 1, 0, -1 thus cover the left half.
    ASSERT_TRUE(renderer.DrawTexture(blue, -1, 1, 1, -1, 0.0f));
    renderer.SetDrawColour(0xFFFFFF, 128);
    ASSERT_TRUE(renderer.DrawTexture(red, -1, 1, 0, -1, -0.5f));  // nearer, left half
    ASSERT_TRUE(renderer.End(target));
    ASSERT_TRUE(target.IsValid());
    const uint8_t* left = target.GetBits() + 5 * target.stride0 + 2 * 4;
    const uint8_t* right = target.GetBits() + 5 * target.stride0 + 17 * 4;
    // Red at 128 / 255 over blue leaves 255 * 127 / 255 = 127 of blue and adds 128 of red.
    EXPECT_NEAR(left[0], 127, 1) << quality;
    EXPECT_NEAR(left[2], 128, 1) << quality;
    EXPECT_EQ(right[0], 255) << quality;
    EXPECT_EQ(right[2], 0) << quality;
    // Farther than what is drawn: hidden by the depth test.
    ASSERT_TRUE(renderer.Begin(target, quality));
    // Back to full opacity after the 128 used in the scene before.
    renderer.SetDrawColour(0xFFFFFF, 255);
    renderer.DrawTexture(blue, -1, 1, 1, -1, -0.5f);
    renderer.DrawTexture(red, -1, 1, 1, -1, 0.5f);
    ASSERT_TRUE(renderer.End(target));
    // Blue at z -0.5 has depth 0.75; red at z 0.5 has only 0.25, so it is rejected although it is
    // drawn later.
    EXPECT_EQ(target.GetBits()[0], 255);
  }
  // Four scenes at two qualities share one device, so its objects are set up once.
  EXPECT_EQ(renderer.restored, 1);
}

// Red 153, green 102, blue 51, alpha 128 and depth 0.25 clear the target to
// that colour and the depth to 0.75: a quad at depth 0.5 stays hidden, one
// at 0.95 shows.
TEST(D3DRenderer, ClearTargetAndDepthSetTheirValues) {
  LImageBuffer white, target;
  MakeSolid(white, 2, 2, 255, 255, 255, 255);
  target.Set(kPixelBgra32, 8, 4);
  LD3DRenderer renderer;
  LD3DTexture texture(&renderer);
  renderer.ClearTargetAndDepth(0x336699, 128, 0.25);  // no target yet: nothing happens
  ASSERT_TRUE(renderer.Begin(target, 0));
  ASSERT_TRUE(texture.Upload(white));
  renderer.ClearTargetAndDepth(0x336699, 128, 0.25);
  renderer.DisableAlphaBlend();
  renderer.DrawTexture(texture, -1, 1, 0, -1, 0.0f);    // depth 0.5: behind
  renderer.DrawTexture(texture, 0, 1, 1, -1, -0.9f);    // depth 0.95: in front
  ASSERT_TRUE(renderer.End(target));
  // Column 0 of row 2 lies under the hidden quad and shows the clear colour; column 6 lies under
  // the quad that passed.
  const uint8_t* left = target.GetBits() + 2 * target.stride0;
  const uint8_t* right = left + 6 * 4;
  EXPECT_EQ(left[0], 51);
  EXPECT_EQ(left[1], 102);
  EXPECT_EQ(left[2], 153);
  EXPECT_EQ(left[3], 128);
  EXPECT_EQ(right[0], 255);
  // After ClearDepth the farther quad shows again.
  ASSERT_TRUE(renderer.Begin(target, 0));
  renderer.ClearTargetAndDepth(0, 0, 0.0);
  // A depth argument of 0.0 clears to 1, the nearest value, which would hide the quad at z 0.5
  // with its depth of 0.25. ClearDepth has to come after it to make the quad visible.
  renderer.ClearDepth();
  renderer.DrawTexture(texture, -1, 1, 1, -1, 0.5f);
  ASSERT_TRUE(renderer.End(target));
  EXPECT_EQ(target.GetBits()[0], 255);
}

TEST(D3DRenderer, AnotherThreadMakesTheDeviceAfresh) {
  LImageBuffer target;
  target.Set(kPixelBgra32, 8, 8);
  CountingRenderer renderer;
  ASSERT_TRUE(renderer.Begin(target, 0));
  ASSERT_TRUE(renderer.End(target));
  uint32_t first = renderer.OwnerThread();
  // The thread is joined at once, so the two threads use the renderer in turn and not together.
  std::thread([&] {
    EXPECT_TRUE(renderer.Begin(target, 0));
    EXPECT_TRUE(renderer.End(target));
  }).join();
  EXPECT_NE(renderer.OwnerThread(), first);
  // The first device's objects are released once, and setup has run twice, once for each thread.
  EXPECT_EQ(renderer.released, 1);
  EXPECT_EQ(renderer.restored, 2);
  float bad[16] = {};
  // A single infinite element is enough for the matrix to be refused.
  bad[0] = INFINITY;
  EXPECT_FALSE(renderer.SetTransform(bad));
}

}  // namespace

namespace {

TEST(D3DRenderer, ShaderlessRendererKeepsTheFixedStages) {
  CountingRenderer renderer;
  EXPECT_TRUE(renderer.SupportsShaderModel(0));
  EXPECT_FALSE(renderer.SupportsShaderModel(2));
  LD3DPixelShaderRef record;
  EXPECT_FALSE(renderer.LoadPixelShader(record, 2001));
  // A failed load leaves the record with no shader.
  EXPECT_EQ(record.shader, 0u);
  // The second field marks a shader that needs model 3.
  LD3DPixelShaderRef model3{5, true};
  renderer.UsePixelShader(&model3);  // a model the renderer lacks: fixed stages
  EXPECT_EQ(renderer.CurrentPixelShader(), nullptr);
  LImageBuffer target;
  target.Set(kPixelBgra32, 4, 4);
  // No scene has been opened yet, so there is nothing to end.
  EXPECT_FALSE(renderer.EndScene());
  ASSERT_TRUE(renderer.Begin(target, 0));
  EXPECT_TRUE(renderer.EndScene());
  EXPECT_FALSE(renderer.End(target));  // the scene is already over
}

}  // namespace

namespace {

TEST(D3DRenderer, TargetQualityFollowsTheMultisampleLevels) {
  struct Case {
    bool multisample;
    // The highest quality is one below the number of levels: 8 asked of 4 levels gives 3, and 4
    // asked of 2 gives 1. Negative requests become 0, as does any request without multisampling.
    uint32_t levels;
    int32_t asked, used;
  } cases[] = {{true, 4, 8, 3}, {true, 4, 2, 2}, {true, 4, -5, 0}, {false, 4, 8, 0}, {true, 2, 4, 1}};
  for (const Case& c : cases) {
    LD3DRenderer renderer;
    LD3DCaps caps;
    caps.multisample = c.multisample;
    caps.qualityLevels = c.levels;
    renderer.SetCaps(caps);
    LImageBuffer target;
    target.Set(kPixelBgra32, 6, 4);
    ASSERT_TRUE(renderer.Begin(target, c.asked));
    EXPECT_EQ(renderer.TargetQuality(), c.used) << c.asked;
    ASSERT_TRUE(renderer.End(target));
  }
}

TEST(D3DRenderer, ReadBackAllocatesAtThePitchAndKeepsTheMemory) {
  LD3DRenderer renderer;
  LImageBuffer target, image;
  target.Set(kPixelBgra32, 7, 5);
  ASSERT_TRUE(renderer.Begin(target, 0));
  renderer.ClearTargetAndDepth(0x102030, 40, 0.0);
  ASSERT_TRUE(renderer.EndSceneToImage(image));  // empty image
  ASSERT_TRUE(image.IsValid());
  EXPECT_EQ(image.format, kPixelBgra32);
  EXPECT_EQ(image.width, 7);
  EXPECT_EQ(image.height, 5);
  EXPECT_EQ(static_cast<int64_t>(image.stride0), renderer.Pitch());
  const uint8_t* bits = image.GetBits();
  // The offset is that of the last pixel, column 6 of row 4, with rows of 7 * 4 = 28 bytes.
  EXPECT_EQ(bits[4 * 7 * 4 + 6 * 4 + 0], 0x10);  // blue of 0x00BBGGRR
  EXPECT_EQ(bits[3], 40);
  // The next frame lands in the same memory.
  ASSERT_TRUE(renderer.Begin(target, 0));
  ASSERT_TRUE(renderer.EndSceneToImage(image));
  EXPECT_EQ(image.GetBits(), bits);
  // Read through the pointer from the first frame: the alpha of 40 is gone because the new scene,
  // which draws nothing, was written over it.
  EXPECT_EQ(bits[3], 0);
  EXPECT_FALSE(renderer.EndSceneToImage(image));  // no scene
}

TEST(D3DRenderer, FixedFunctionShiftsByHalfAPixel) {
  LD3DRenderer renderer;
  LImageBuffer target;
  target.Set(kPixelBgra32, 8, 4);
  ASSERT_TRUE(renderer.Begin(target, 0));
  const float* world = renderer.WorldMatrix();
  // The range of -1 to 1 spans 8 pixels across, so half a pixel is 1 / 8. Down the 4 rows it is 1
  // / 4, with the opposite sign because y points up.
  EXPECT_FLOAT_EQ(world[12], -1.0f / 8);
  EXPECT_FLOAT_EQ(world[13], 1.0f / 4);
  EXPECT_FLOAT_EQ(world[10], -0.5f);  // z -1..1 to depth 1..0
  EXPECT_FLOAT_EQ(world[14], 0.5f);
  float before[16];
  std::memcpy(before, world, sizeof before);
  // A width of zero is ignored and leaves the matrix as it was.
  renderer.SetTargetSize(0, 4);
  EXPECT_EQ(0, std::memcmp(before, renderer.WorldMatrix(), sizeof before));
  renderer.SetTargetSize(16, 16);
  EXPECT_FLOAT_EQ(renderer.WorldMatrix()[12], -1.0f / 16);
  // A drawing transform comes before the base.
  const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_TRUE(renderer.SetTransform(scale));
  // The scale doubles element 0 but not the shift, since it is applied before the base. The shift
  // is also back at 1 / 8, for the target's own width of 8 and not the 16 set above.
  EXPECT_FLOAT_EQ(renderer.WorldMatrix()[0], 2.0f);
  EXPECT_FLOAT_EQ(renderer.WorldMatrix()[12], -1.0f / 8);
  ASSERT_TRUE(renderer.EndScene());
}

TEST(D3DRenderer, ShaderModelsComeFromTheCaps) {
  LD3DCaps caps;
  caps.pixelShaderModel = caps.vertexShaderModel = 2;
  LD3DRenderer renderer;
  renderer.SetCaps(caps);
  EXPECT_TRUE(renderer.SupportsShaderModel(2));
  EXPECT_FALSE(renderer.SupportsShaderModel(3));
  LImageBuffer target;
  target.Set(kPixelBgra32, 4, 4);
  ASSERT_TRUE(renderer.Begin(target, 0));
  LD3DPixelShaderRef model3{7, true}, model2{8, false};
  renderer.UsePixelShader(&model3);
  EXPECT_FALSE(renderer.ShaderActive());
  EXPECT_EQ(renderer.CurrentPixelShader(), nullptr);
  renderer.UsePixelShader(&model2);
  EXPECT_TRUE(renderer.ShaderActive());
  // The renderer keeps the caller's pointer, not a copy, so the record must live as long as it is
  // in use.
  EXPECT_EQ(renderer.CurrentPixelShader(), &model2);
  renderer.ClearShaders();
  EXPECT_FALSE(renderer.ShaderActive());
  // With the shaders cleared, the fixed stages' half-pixel shift applies again: 1 / 4 for a width
  // of 4.
  EXPECT_FLOAT_EQ(renderer.WorldMatrix()[12], -1.0f / 4);
  ASSERT_TRUE(renderer.EndScene());
}

}  // namespace
