/*
 * Exercises texture upload, region upload, drawing and target capture on a CPU-readable renderer,
 * checking texels, sizes and finished pixels against expected values. A scene has to be begun on
 * the renderer before an upload or draw is expected to work, and the drawn pixels are read only
 * after End has copied them into an image buffer. Textures keep hold of their renderer, so the
 * tests declare the renderer first and let the textures be destroyed before it. The last test
 * draws one scene here and through Mesa and compares the two pictures byte by byte.
 */
#include "gpu/D3DTexture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "GpuImageSupport.h"
#include "MesaJudge.h"
#include "SceneTestSupport.h"
#include "gpu/D3DRenderer.h"

namespace {

// Pixel (x, y) holds x and y in its blue/green and red/alpha bytes.
void MakeCoordinates(LImageBuffer& image, int32_t w, int32_t h) {
  // Two bytes per coordinate are needed because the images here reach 400 pixels a side: x = 359
  // is stored as 103 and 1, since 359 = 256 + 103. The alpha byte is the high byte of y, so these
  // images are not opaque and serve for reading texels back, not for blending.
  MakeBgra(image, w, h, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = uint8_t(x), p[1] = uint8_t(x >> 8), p[2] = uint8_t(y), p[3] = uint8_t(y >> 8);
  });
}

// Rows are stepped by the view's stride, which need not equal width x 4, and y is widened before
// the multiplication. There is no bounds check, so x and y must lie inside the uploaded texture,
// which can be smaller than the source image.
const uint8_t* TexelAt(const LD3DTexture& t, int32_t x, int32_t y) {
  return t.View().pixels + static_cast<size_t>(y) * t.View().stride + x * 4;
}

// A renderer with a device (its first scene begun) on the caps.
struct Device {
  // The caps go in before Begin, so the scene is started under the limits of the test case. A
  // constructor cannot use ASSERT to stop a test, so the outcome is left in ok for the caller to
  // check.
  explicit Device(const LD3DCaps& caps, int32_t w = 8, int32_t h = 8) {
    renderer.SetCaps(caps);
    target.Set(kPixelBgra32, w, h);
    ok = renderer.Begin(target, 0);
  }
  LD3DRenderer renderer;
  LImageBuffer target;
  bool ok = false;
};

TEST(D3DTexture, UploadFitsTheImageToTheCaps) {
  // Worked sizes: 8000 x 2000 under a 4096 limit gives 2000 x 4096 / 8000 = 1024 rows, and 1000 x
  // 3000 under 2048 gives 1000 x 2048 / 3000 = 682.67, rounded to 683 columns. With limits of 1000
  // x 1200 the power-of-two side can be at most 512, which is also what 300 rounds up to.
  struct Case {
    bool pow2, conditional;
    int32_t maxW, maxH, width, height, format, wantW, wantH;
  } cases[] = {
      {true, false, 1024, 1024, 1920, 1080, kPixelBgra32, 1024, 1024},   // squared, capped at the limit
      {false, false, 4096, 4096, 8000, 2000, kPixelBgra32, 4096, 1024},  // shrunk keeping the aspect
      {false, false, 2048, 2048, 1000, 3000, kPixelBgra32, 683, 2048},
      {true, true, 4096, 4096, 1920, 1080, kPixelBgra32, 1920, 1080},    // conditional: any size
      {true, false, 1000, 1200, 300, 200, kPixelBgra32, 512, 512},       // limit lowered to 512
      {true, false, 1024, 1024, 256, 256, kPixelBgra32, 256, 256},       // already a power-of-two square
      {true, false, 1024, 1024, 1920, 1080, kPixelRgb24, 1024, 1024},    // converted after the scale
  };
  for (const Case& c : cases) {
    LD3DCaps caps;
    caps.pow2Textures = c.pow2;
    caps.nonPow2Conditional = c.conditional;
    caps.maxTextureWidth = c.maxW;
    caps.maxTextureHeight = c.maxH;
    Device device(caps);
    ASSERT_TRUE(device.ok);
    LImageBuffer image;
    image.Allocate(LImageFormat(c.format, c.width, c.height));
    ASSERT_TRUE(image.IsValid());
    // One flat colour survives scaling whatever filter is used, so the texel checks below test
    // that the whole area was written and not how it was resampled.
    const uint8_t grey[4] = {90, 90, 90, 255};
    ASSERT_EQ(image.FillColor(grey), 0);
    LD3DTexture texture(&device.renderer);
    ASSERT_TRUE(texture.Upload(image)) << c.width << "x" << c.height;
    EXPECT_EQ(texture.Width(), c.wantW) << c.width << "x" << c.height;
    EXPECT_EQ(texture.Height(), c.wantH) << c.width << "x" << c.height;
    EXPECT_EQ(TexelAt(texture, c.wantW - 1, c.wantH - 1)[1], 90);
    // The 24-bit source has no alpha byte, so for that case 255 shows that the conversion fills in
    // an opaque alpha.
    EXPECT_EQ(TexelAt(texture, 0, 0)[3], 255);
  }
}

TEST(D3DTexture, DynamicTexturesAreMadeOnceOtherwiseEveryUpload) {
  for (bool dynamic : {true, false}) {
    LD3DCaps caps;
    caps.dynamicTextures = dynamic;
    Device device(caps);
    LImageBuffer image;
    MakeCoordinates(image, 16, 8);
    LD3DTexture texture(&device.renderer);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(texture.Upload(image));
    // A dynamic texture is created by the first upload and rewritten by the next two. Without that
    // cap each of the three uploads creates a new one.
    EXPECT_EQ(texture.Creations(), dynamic ? 1 : 3);
    // The low byte of x at the far corner shows that the last upload really landed, also when the
    // texture was reused.
    EXPECT_EQ(TexelAt(texture, 15, 7)[0], 15);
  }
  // A texture made without a renderer has no device to create on, so the upload must report
  // failure.
  LD3DTexture unbound;
  LImageBuffer image;
  MakeCoordinates(image, 4, 4);
  EXPECT_FALSE(unbound.Upload(image));
}

TEST(D3DTexture, UploadRegionTakesOnlyWhatTheRectangleSamples) {
  LImageBuffer image;
  MakeCoordinates(image, 400, 400);
  // Expected regions are the sampled texels plus a margin of one on each side. For 0.25 to 0.5 of
  // 400 the samples cover 100 to 200, so the region runs from 99 to 201 and is 102 wide. For 0.9
  // to 1.0 it starts at 359 and stops at the edge, giving 41.
  struct Case {
    LD3DTextureRect rect;
    int32_t x0, y0, w, h;  // y0 counted from the bottom
  } cases[] = {
      {{0.25, 0.25, 0.5, 0.5}, 99, 99, 102, 102},
      {{0.0, 0.0, 0.5, 0.25}, 0, 0, 201, 101},      // margins clamped at the image's edges
      {{0.9, 0.95, 1.0, 1.0}, 359, 379, 41, 21},
      {{0.0, 0.0, 1.0, 1.0}, 0, 0, 400, 400},      // the whole image
      {{0.5, 0.5, 0.25, 0.75}, 0, 0, 400, 400},    // an empty rectangle: the whole image
  };
  for (const Case& c : cases) {
    Device device{LD3DCaps{}};
    LD3DTexture texture(&device.renderer);
    // UploadRegion rewrites the rectangle it is given, so it works on a copy of the constant case.
    LD3DTextureRect rect = c.rect;
    ASSERT_TRUE(texture.UploadRegion(image, rect));
    ASSERT_EQ(texture.Width(), c.w);
    ASSERT_EQ(texture.Height(), c.h);
    // Texture row 0 is the region's top: image row 400 - (y0 + h).
    const uint8_t* first = TexelAt(texture, 0, 0);
    // The two bytes are put together again as low | high << 8. In the first case the top texel
    // comes from image row 400 - (99 + 102) = 199 and the bottom one from 400 - 99 - 1 = 300,
    // which makes the 102 rows and also proves that the vertical flip is applied once.
    EXPECT_EQ(first[0] | first[1] << 8, c.x0);
    EXPECT_EQ(first[2] | first[3] << 8, 400 - (c.y0 + c.h));
    const uint8_t* last = TexelAt(texture, c.w - 1, c.h - 1);
    EXPECT_EQ(last[2] | last[3] << 8, 400 - c.y0 - 1);
  }
  Device device{LD3DCaps{}};
  LD3DTexture texture(&device.renderer);
  LD3DTextureRect rect{0.25, 0.25, 0.5, 0.5};
  ASSERT_TRUE(texture.UploadRegion(image, rect));
  // The rectangle now addresses the smaller texture: the old left edge at 100 is one texel inside
  // a region that begins at 99, hence 1 / 102, and the old right edge at 200 becomes (200 - 99) /
  // 102. A caller must draw with this rewritten rectangle, not the one it passed in.
  EXPECT_DOUBLE_EQ(rect.umin, 1.0 / 102);
  EXPECT_DOUBLE_EQ(rect.vmin, 1.0 / 102);
  EXPECT_DOUBLE_EQ(rect.umax, 101.0 / 102);
  EXPECT_DOUBLE_EQ(rect.vmax, 101.0 / 102);
  // A device that needs powers of two takes the whole image, squared.
  LD3DCaps pow2;
  pow2.pow2Textures = true;
  Device square(pow2);
  LD3DTexture whole(&square.renderer);
  LD3DTextureRect asked{0.25, 0.25, 0.5, 0.5};
  ASSERT_TRUE(whole.UploadRegion(image, asked));
  // The side of 400 is rounded up to 512. As the whole image is uploaded, the asked coordinates
  // still point at the same picture content and stay unchanged.
  EXPECT_EQ(whole.Width(), 512);
  EXPECT_DOUBLE_EQ(asked.umin, 0.25);
}

TEST(D3DTexture, DrawAtAnOpacityScalesTheFactorAndRestoresIt) {
  LImageBuffer white, target;
  MakeBgra(white, 4, 4, [](int32_t, int32_t, uint8_t* p) { std::memset(p, 255, 4); });
  target.Set(kPixelBgra32, 8, 8);
  LD3DRenderer renderer;
  LD3DTexture texture(&renderer);
  // Corners go bottom left, bottom right, top left, top right, in coordinates from -1 to 1 with y
  // upwards, so these four cover the full target.
  const LD3DCorner corners[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
  EXPECT_FALSE(texture.Draw({}, corners, 0.5));  // no scene, no texture
  ASSERT_TRUE(renderer.Begin(target, 0));
  ASSERT_TRUE(texture.Upload(white));
  // With blending off the source colour and alpha replace the target's, which lets the alpha byte
  // be read back as the scaled opacity itself.
  renderer.DisableAlphaBlend();
  ASSERT_TRUE(texture.Draw({}, corners, 0.5));
  // The opacity must not leak into later draws, so both the factor and the draw alpha are back at
  // full once Draw returns.
  EXPECT_EQ(renderer.TextureFactor(), 0xFFFFFFFFu);
  EXPECT_EQ(renderer.DrawAlpha(), 255);
  ASSERT_TRUE(renderer.End(target));
  EXPECT_EQ(target.GetBits()[3 * target.stride0 + 3 * 4 + 3], 128);  // 255 x 0.5, rounded half away
  // Blue stays at 255 because the opacity scales alpha alone and leaves the colour unmultiplied.
  EXPECT_EQ(target.GetBits()[3 * target.stride0 + 3 * 4 + 0], 255);
}

// A target captured and drawn full again is the same picture, texel for
// pixel; point sampling takes texels as they are where bilinear blends.
TEST(D3DTexture, CaptureThenDrawFullReproducesTheTarget) {
  LImageBuffer picture, target, first, second;
  // The factors keep the products inside a byte (12 x 19 = 228, 6 x 31 = 186, 12 x 6 = 72), so
  // colours change without wrapping.
  MakeBgra(picture, 13, 7, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = uint8_t(x * 19), p[1] = uint8_t(y * 31), p[2] = uint8_t(x * y), p[3] = 255;
  });
  target.Set(kPixelBgra32, 40, 30);
  LD3DRenderer renderer;
  LD3DTexture source(&renderer), capture(&renderer);
  ASSERT_TRUE(renderer.Begin(target, 0));
  ASSERT_TRUE(source.Upload(picture));
  const LD3DCorner corners[4] = {{-0.8, -0.7, 0}, {0.6, -0.9, 0}, {-0.5, 0.8, 0}, {0.9, 0.6, 0}};
  ASSERT_TRUE(source.Draw({0.1, 0.2, 0.9, 1.0}, corners, 0.8));
  // The capture has to happen while the scene is still open. Ending into a separate image then
  // leaves the starting target untouched for the second scene.
  ASSERT_TRUE(capture.CaptureTarget());
  ASSERT_TRUE(renderer.End(first));
  ASSERT_TRUE(renderer.Begin(target, 0));
  // Blending must be off here, or captured pixels with partial alpha would mix with the background
  // a second time.
  renderer.DisableAlphaBlend();
  capture.DrawFull();
  ASSERT_TRUE(renderer.End(second));
  // The comparison covers whole rows including possible padding, so it makes sense only when both
  // strides agree.
  ASSERT_EQ(first.stride0, second.stride0);
  EXPECT_EQ(0, std::memcmp(first.GetBits(), second.GetBits(), first.stride0 * 30));

  // Two texels stretched over eight pixels.
  LImageBuffer pair, row;
  MakeBgra(pair, 2, 1, [](int32_t x, int32_t, uint8_t* p) { std::memset(p, x ? 255 : 0, 4); });
  row.Set(kPixelBgra32, 8, 1);
  // The bilinear pass comes first, so the check that point sampling is off also holds at the start
  // of the second pass, before the switch is made.
  for (bool point : {false, true}) {
    ASSERT_TRUE(renderer.Begin(row, 0));
    renderer.DisableAlphaBlend();
    ASSERT_TRUE(source.Upload(pair));
    EXPECT_FALSE(renderer.PointSampling());
    if (point) source.UsePointSampling();
    source.DrawFull();
    ASSERT_TRUE(renderer.End(row));
    const uint8_t* bits = row.GetBits();
    // The end pixels match in both modes because sampling clamps at the borders. Pixel 0 is
    // centred at 0.125 of a texel, left of the first texel centre at 0.5; wrapping around would
    // mix in some of the white texel.
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[7 * 4], 255);
    if (point) EXPECT_EQ(bits[3 * 4], 0) << "point";
    if (point) EXPECT_EQ(bits[4 * 4], 255) << "point";
    // Pixel 3 is centred at 3.5 / 8 x 2 = 0.875 texels, between the texel centres at 0.5 and 1.5,
    // so bilinear gives it 0.375 of the white one. Pixel 4 at 1.125 gets 0.625, and thus stays
    // below 255.
    if (!point) EXPECT_GT(bits[3 * 4], 0);
    if (!point) EXPECT_LT(bits[4 * 4], 255);
  }
}

// The textured quad of the scene judge drawn by Draw at opacity 0.5 over
// depth-tested triangles, against Mesa's llvmpipe.
TEST(D3DTexture, QuadAtHalfOpacityOverTrianglesMatchesLlvmpipe) {
  using namespace mesa_judge;
  SolidTexture red = Solid(40, 30, 220, 255), green = Solid(30, 200, 60, 255);
  SolidTexture ramp = GradientTexture(24, 16);
  std::vector<DrawCall> calls;
  calls.push_back({{{-0.9f, -0.8f, -0.6f, 0, 0}, {0.8f, -0.6f, 0.6f, 1, 0}, {-0.2f, 0.9f, -0.6f, 0, 1}},
                   &red, {255, 255, 255, 255}, false});
  calls.push_back({{{0.9f, -0.9f, -0.5f, 0, 0}, {-0.8f, -0.2f, 0.5f, 1, 0}, {0.3f, 0.85f, -0.2f, 0, 1}},
                   &green, {255, 255, 255, 255}, false});
  // Alpha 128 of 255 is the Mesa counterpart of opacity 0.5, and the last flag asks for blending,
  // matched below by EnableAlphaBlend before the quad.
  calls.push_back({Quad(-0.7f, 0.7f, 0.75f, -0.65f, -0.9f), &ramp, {255, 255, 255, 128}, true});
  int step = 0;
  std::vector<uint8_t> theirs = DrawWithMesa(calls, &step);
  // An empty result means that no reference picture could be made on this machine, which is a
  // reason to skip and not a failure.
  if (theirs.empty()) GTEST_SKIP() << "no EGL/llvmpipe context (failed after step " << step << ")";

  // Bytes are copied in their stored order with no channel swap. The final comparison is byte by
  // byte as well, so both pictures keep the same order throughout.
  auto image = [](const SolidTexture& t, LImageBuffer& out) {
    MakeBgra(out, t.width, t.height,
             [&](int32_t x, int32_t y, uint8_t* p) { std::memcpy(p, &t.pixels[(y * t.width + x) * 4], 4); });
  };
  LImageBuffer redImage, greenImage, rampImage, target;
  image(red, redImage);
  image(green, greenImage);
  image(ramp, rampImage);
  target.Set(kPixelBgra32, kW, kH);
  LD3DRenderer renderer;
  LD3DTexture redTexture(&renderer), greenTexture(&renderer), rampTexture(&renderer);
  ASSERT_TRUE(renderer.Begin(target, 0));
  ASSERT_TRUE(redTexture.Upload(redImage) && greenTexture.Upload(greenImage) && rampTexture.Upload(rampImage));
  renderer.DisableAlphaBlend();
  ASSERT_TRUE(renderer.DrawTriangles(calls[0].vertices.data(), 1, redTexture));
  ASSERT_TRUE(renderer.DrawTriangles(calls[1].vertices.data(), 1, greenTexture));
  renderer.EnableAlphaBlend();
  // These corners repeat the edges given to Quad above, and must be changed together with them.
  const LD3DCorner corners[4] = {{-0.7, -0.65, -0.9}, {0.75, -0.65, -0.9}, {-0.7, 0.7, -0.9}, {0.75, 0.7, -0.9}};
  ASSERT_TRUE(rampTexture.Draw({}, corners, 0.5));
  ASSERT_TRUE(renderer.End(target));
  std::vector<uint8_t> ours(kW * kH * 4);
  // Copying row by row drops the target's stride, since the Mesa picture is indexed as tightly
  // packed rows.
  for (int32_t y = 0; y < kH; ++y) std::memcpy(&ours[y * kW * 4], target.GetBits() + y * target.stride0, kW * 4);
  int compared = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      // Two rasterizers may disagree on which pixels a border covers, so a pixel that is an edge
      // in either picture is left out. Elsewhere a difference of up to 2 per channel allows for
      // rounding.
      if (IsEdge(ours, x, y) || IsEdge(theirs, x, y)) continue;
      ++compared;
      for (int c = 0; c < 4; ++c)
        ASSERT_LE(std::abs(ours[(y * kW + x) * 4 + c] - theirs[(y * kW + x) * 4 + c]), 2)
            << "pixel " << x << "," << y << " channel " << c;
    }
  // Without this floor the test could pass after skipping nearly everything as edges.
  EXPECT_GT(compared, kW * kH / 2);
}

}  // namespace
