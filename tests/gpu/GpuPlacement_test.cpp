/*
 * Tests placing one picture in a frame of another size: fitting with bands, covering, cropping,
 * stretching and cubic scaling. The filter taps and the fit geometry are checked as plain numbers.
 * The drawing functions then run on a device, and single pixels are downloaded to see where the
 * picture landed and what lies in the bands. Sources are mostly of one colour, so a wrong filter
 * weight shows as a changed value and a wrong position as a missing picture.
 */
#include <cmath>
#include <cstring>

#include "GpuImageSupport.h"
#include "frame/GpuScaleHooks.h"
#include "gpu/GpuPlacement.h"

namespace {

using PlacementTest = GpuImageTest;

// Reads the four bytes as one word, 0xAARRGGBB on a little-endian machine, so a shift by 24 gives
// alpha. The image is moved back to CPU memory on the way.
uint32_t PixelOf(LImageBuffer& image, int32_t x, int32_t y) {
  EXPECT_TRUE(image.DownloadFromGpu());
  uint32_t v;
  std::memcpy(&v, image.GetBits() + y * image.stride0 + x * 4, 4);
  return v;
}

void Solid(LImageBuffer& image, int32_t w, int32_t h, uint32_t colour) {
  MakeBgra(image, w, h, [colour](int32_t, int32_t, uint8_t* p) { std::memcpy(p, &colour, 4); });
}

}  // namespace

TEST(CubicTaps, ReductionAndEnlargement) {
  LCubicTap taps[kCubicTaps];
  float sum = 0;
  BuildCubicTaps(taps, &sum, 1920, 640, true);
  // Reducing 3 to 1 uses six source pixels at distances 0.5, 1.5 and 2.5 on both sides. Divided by
  // 3, the cubic gives 0.9375, 0.5625 and 0.1319, and twice their total is 3.264. The weights are
  // thus not normalised, and the sum is handed out beside them.
  EXPECT_NEAR(sum, 3.264, 0.001);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_GT(taps[i].weight, 0);
    // Between the pair's two taps: (2i + 0.5 - 3) and (2i + 1.5 - 3) pixels.
    EXPECT_GT(taps[i].x * 1920, 2 * i + 0.5 - 3);
    EXPECT_LT(taps[i].x * 1920, 2 * i + 1.5 - 3);
    EXPECT_EQ(taps[i].y, 0);
  }
  // Three pairs are enough for this reduction, so the tap after them carries no weight.
  EXPECT_EQ(taps[3].weight, 0);
  BuildCubicTaps(taps, &sum, 100, 300, false);
  // Enlarging uses the cubic at its own scale: at half a pixel it is 1 - 2.5 * 0.25 + 1.5 * 0.125
  // = 0.5625, doubled because one tap stands for the pixels on both sides of the centre.
  EXPECT_FLOAT_EQ(taps[0].weight, 2 * 0.5625f);
  EXPECT_NEAR(taps[0].y, 0, 1e-9);
  // With a size of 0 the sum falls back to 1, so dividing by it stays harmless.
  BuildCubicTaps(taps, &sum, 0, 10, true);
  EXPECT_EQ(sum, 1);
}

TEST(FitGeometry, FitBandsAndCoverOverflows) {
  float extent[2];
  // Width limits the fit: the scale is 1080 / 1920 = 0.5625, so the picture fills the width and
  // 0.5625 of the height. Cover takes the height instead and overhangs sideways by 1920 / 1080 =
  // 1.7778.
  FitQuadExtent(1920, 1080, 1080, 1080, false, extent);
  EXPECT_FLOAT_EQ(extent[0], 1);
  EXPECT_NEAR(extent[1], 0.5625, 1e-6);
  FitQuadExtent(1920, 1080, 1080, 1080, true, extent);
  EXPECT_NEAR(extent[0], 1.7778, 1e-4);
  EXPECT_FLOAT_EQ(extent[1], 1);
  double rect[4];
  FitRectNdc(rect, 1920, 1080, 1080, 1080);
  EXPECT_DOUBLE_EQ(rect[0], -1);
  EXPECT_NEAR(rect[1], 0.5625, 1e-12);
  EXPECT_NEAR(rect[3], -0.5625, 1e-12);
}

// A plain TEST without the fixture, so no adapter or hook has been set up here. The direct call
// and the hook must both decline and leave the output invalid.
TEST(GpuPlacementFront, DeclinesWithoutAUsableGpu) {
  LImageBuffer source, out;
  Solid(source, 8, 8, 0xFF102030);
  EXPECT_FALSE(FitImageGpu(out, source, 4, 4));
  EXPECT_FALSE(GpuFitImage(out, source, 4, 4));
  EXPECT_FALSE(out.IsValid());
}

TEST_F(PlacementTest, FitDrawsTheBandedPictureAndCoverFillsTheFrame) {
  LImageBuffer source, fit, cover;
  Solid(source, 16, 8, 0xFF804020);
  // 16 x 8 shrinks to 8 x 4 and sits in rows 2 to 5 of the 8, so row 0 is a transparent band.
  // Cover keeps all 8 rows and cuts the sides.
  ASSERT_TRUE(FitImageGpu(fit, source, 8, 8));
  EXPECT_EQ(fit.width, 8);
  EXPECT_EQ(PixelOf(fit, 4, 4), 0xFF804020u);
  EXPECT_EQ(PixelOf(fit, 4, 0) >> 24, 0u);  // the band above
  ASSERT_TRUE(CoverImageGpu(cover, source, 8, 8));
  EXPECT_EQ(PixelOf(cover, 4, 0), 0xFF804020u);
  EXPECT_EQ(PixelOf(cover, 0, 7), 0xFF804020u);
}

TEST_F(PlacementTest, CropStretchAndScale) {
  LImageBuffer source, crop, whole, stretched, same, i420out;
  MakeBgra(source, 8, 8, [](int32_t x, int32_t y, uint8_t* p) { p[0] = uint8_t(x * 30), p[1] = uint8_t(y * 30), p[2] = 1, p[3] = 255; });
  // Left, top, right, bottom in source pixels. The crop leaves the picture at its old coordinates
  // and clears what lies outside, so (3, 4) matches the source and (1, 1) is 0.
  const double rect[4] = {2, 2, 6, 6};
  ASSERT_TRUE(CropToRectGpu(crop, source, rect));
  EXPECT_EQ(PixelOf(crop, 3, 4), PixelOf(source, 3, 4));
  EXPECT_EQ(PixelOf(crop, 1, 1), 0u);
  const double full[4] = {0, 0, 8, 8};
  ASSERT_TRUE(CropToRectGpu(whole, source, full));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(PixelOf(whole, x, y), PixelOf(source, x, y));
  ASSERT_TRUE(StretchImageGpu(stretched, source, 16, 4));
  EXPECT_EQ(stretched.width, 16);
  EXPECT_EQ(stretched.height, 4);
  ASSERT_TRUE(ScaleImageGpu(same, source, 8, 8));
  EXPECT_EQ(PixelOf(same, 5, 6), PixelOf(source, 5, 6));
  LImageBuffer i420;
  i420.Allocate(LImageFormat(kPixelI420, 8, 8));
  i420.Clear();
  EXPECT_FALSE(ScaleImageGpu(i420out, i420, 4, 4));
  const double bad[4] = {0, NAN, 8, 8};
  EXPECT_FALSE(CropToRectGpu(crop, source, bad));
}

TEST_F(PlacementTest, ShrinkingRunsTheCubicPassesAndKeepsAFlatPicture) {
  LImageBuffer flat, small;
  Solid(flat, 48, 30, 0xFF6080A0);
  // The result keeps the colour only if the weights are divided by their sum in both directions;
  // the tolerance of 1 covers rounding.
  ASSERT_TRUE(ScaleImageGpu(small, flat, 16, 10));
  EXPECT_EQ(small.width, 16);
  EXPECT_EQ(small.height, 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const uint32_t p = PixelOf(small, x, y);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(int((p >> (8 * k)) & 0xFF), int((0xFF6080A0u >> (8 * k)) & 0xFF), 1);
    }
  // A vertical edge stays put, softened only near it.
  LImageBuffer edge, shrunk;
  // The edge at 24 of 48 lands at 8 of 16. Columns 2 and 13 are far enough from it to stay almost
  // pure, and the unchanged height leaves only the width to be filtered.
  MakeBgra(edge, 48, 30, [](int32_t x, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = x < 24 ? 0 : 240, p[3] = 255; });
  ASSERT_TRUE(ScaleImageGpu(shrunk, edge, 16, 30));
  EXPECT_LE(PixelOf(shrunk, 2, 5) & 0xFF, 2u);
  EXPECT_GE(PixelOf(shrunk, 13, 5) & 0xFF, 238u);
}

TEST_F(PlacementTest, SmoothFitFiltersAShrinkingPicture) {
  LImageBuffer flat, fitted, grown;
  Solid(flat, 48, 30, 0xFF6080A0);
  ASSERT_TRUE(FitImageGpuSmooth(fitted, flat, 20, 20));
  EXPECT_EQ(fitted.width, 20);
  EXPECT_EQ(fitted.height, 20);
  const uint32_t centre = PixelOf(fitted, 10, 10);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(int((centre >> (8 * k)) & 0xFF), int((0xFF6080A0u >> (8 * k)) & 0xFF), 1);
  EXPECT_EQ(PixelOf(fitted, 10, 0) >> 24, 0u);  // the band above (12.5 rows of picture)
  // Growing is one bilinear quad, as the plain fit draws it.
  ASSERT_TRUE(FitImageGpuSmooth(grown, flat, 96, 96));
  EXPECT_EQ(PixelOf(grown, 48, 48), 0xFF6080A0u);
}

TEST_F(PlacementTest, ConvertBgraFitsThePictureOverItsTemplate) {
  LImageBuffer picture, background, out, rgb;
  Solid(picture, 16, 8, 0xFFF00000);
  Solid(background, 8, 8, 0xFF0000C0);
  // The template gives the output its size as well as its background: the 16 x 8 picture becomes 8
  // x 4 in rows 2 to 5, and row 0 still shows the template's colour.
  ASSERT_TRUE(ConvertBgraImageGpu(out, picture, background));
  EXPECT_EQ(out.width, 8);
  EXPECT_EQ(PixelOf(out, 4, 4), 0xFFF00000u);
  EXPECT_EQ(PixelOf(out, 4, 0), 0xFF0000C0u);  // the band shows the template
  rgb.Allocate(LImageFormat(kPixelRgb24, 4, 4));
  EXPECT_FALSE(ConvertBgraImageGpu(out, rgb, background));
}
