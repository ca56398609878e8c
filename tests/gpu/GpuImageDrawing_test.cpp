// Blending an image over another and drawing strokes on the GPU.
#include <array>
#include <cstdlib>
#include <cstring>

#include "GpuImageSupport.h"
#include "gpu/GpuBlendImage.h"
#include "gpu/GpuStroke.h"

namespace {

using ImageDrawingTest = GpuImageTest;

void Solid(LImageBuffer& image, int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  MakeBgra(image, w, h, [&](int32_t, int32_t, uint8_t* p) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
  });
}

// B, G, R, A of pixel (x, y), the image brought back to CPU memory.
std::array<int, 4> At(LImageBuffer& image, int32_t x, int32_t y) {
  // Moves the image itself back, so checks of IsOnGpu must come before the first call. Later calls
  // find the image in CPU memory already and must still succeed.
  EXPECT_TRUE(image.DownloadFromGpu());
  const uint8_t* p = image.GetBits() + y * image.stride0 + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// One step per channel is allowed for rounding in the blend.
void ExpectNear(std::array<int, 4> got, std::array<int, 4> want, const char* what) {
  for (int k = 0; k < 4; ++k) EXPECT_LE(std::abs(got[k] - want[k]), 1) << what << " channel " << k;
}

TEST_F(ImageDrawingTest, BlendPutsTheSourceOverThePositionRectangle) {
  LImageBuffer destination, source;
  Solid(destination, 8, 4, 0, 0, 200, 255);
  Solid(source, 4, 4, 100, 50, 0, 128);
  // Both rectangles are left, top, right, bottom. The position is in clip space with y upwards, so
  // x from -1 to 0 covers columns 0 to 3 of the 8, and column 6 lies outside.
  const double texture[4] = {0, 0, 1, 1}, leftHalf[4] = {-1, 1, 0, -1};
  ASSERT_TRUE(BlendImageGpu(destination, source, texture, leftHalf));
  EXPECT_TRUE(destination.IsOnGpu());
  // 128 / 255 of the source, the rest of the destination; alpha a + d (1 - a).
  ExpectNear(At(destination, 1, 1), {50, 25, 100, 255}, "inside");
  ExpectNear(At(destination, 6, 2), {0, 0, 200, 255}, "outside");
}

TEST_F(ImageDrawingTest, BlendConvertsTheDestinationAndBlendsAnImageOverItself) {
  LImageBuffer destination;
  Solid(destination, 4, 4, 10, 20, 30, 255);
  LImageBuffer bgrx;
  bgrx.Set(kPixelBgrx32, 4, 4);
  ASSERT_TRUE(bgrx.ConvertFrom(destination));
  const double whole[4] = {0, 0, 1, 1}, clip[4] = {-1, 1, 1, -1};
  // The blend itself changes the BGRX destination to BGRA32, as the format check after it shows.
  ASSERT_TRUE(BlendImageGpu(bgrx, destination, whole, clip));
  EXPECT_EQ(bgrx.format, kPixelBgra32);
  // Source and destination are one buffer here. An opaque picture laid over itself must come out
  // unchanged, which fails if the target is overwritten before it has been read.
  ASSERT_TRUE(BlendImageGpu(destination, destination, whole, clip));
  ExpectNear(At(destination, 2, 2), {10, 20, 30, 255}, "self");
  ExpectNear(At(bgrx, 2, 2), {10, 20, 30, 255}, "converted");
}

TEST_F(ImageDrawingTest, StrokeBlendsEachPixelOnceAgainstTheImage) {
  LImageBuffer image;
  Solid(image, 16, 16, 255, 0, 0, 255);
  // There and back again over the same pixels: one blend, not two.
  LStrokePoint points[3] = {{2, 8, 4, 0x80FF0000}, {14, 8, 4, 0x80FF0000}, {2, 8, 4, 0x80FF0000}};
  // The colour is alpha 0x80 over pure red. One blend leaves blue at 255 * 127 / 255 = 127; a
  // second over the way back would bring it down to about 63.
  ASSERT_TRUE(DrawStrokeGpu(image, points, 3));
  ExpectNear(At(image, 8, 8), {127, 0, 128, 255}, "on the stroke");
  ExpectNear(At(image, 8, 3), {255, 0, 0, 255}, "beside it");
}

TEST_F(ImageDrawingTest, ShortOrDegenerateStrokesDrawNothing) {
  LImageBuffer image;
  Solid(image, 8, 8, 1, 2, 3, 255);
  LStrokePoint same[2] = {{4, 4, 6, 0xFFFFFFFF}, {4, 4, 6, 0xFFFFFFFF}};
  // Fewer than two points count as success with nothing to draw, and the image is not even
  // uploaded. A null array with a count of 2 is an error instead.
  EXPECT_TRUE(DrawStrokeGpu(image, same, 1));
  EXPECT_FALSE(image.IsOnGpu());
  EXPECT_TRUE(DrawStrokeGpu(image, nullptr, 0));
  EXPECT_FALSE(DrawStrokeGpu(image, nullptr, 2));
  // Two equal points have no direction, hence no sideways offset to give the stroke an area. The
  // call still succeeds and each pixel keeps its value.
  ASSERT_TRUE(DrawStrokeGpu(image, same, 2));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) ExpectNear(At(image, x, y), {1, 2, 3, 255}, "zero normals");
}

TEST_F(ImageDrawingTest, WithoutAGpuBothDecline) {
  // The device and the probe's answer are dropped before the adapters change, so the next query
  // has to judge the new list.
  ResetGpuForTesting();
  ResetGpuProbeForTesting();
  list.adapters = {MakeAdapter(u"Basic", kBasicRenderVendor, kBasicRenderDevice, 1ull << 30)};
  LImageBuffer image, source;
  Solid(image, 4, 4, 1, 2, 3, 255);
  Solid(source, 4, 4, 1, 2, 3, 255);
  const double whole[4] = {0, 0, 1, 1}, clip[4] = {-1, 1, 1, -1};
  EXPECT_FALSE(BlendImageGpu(image, source, whole, clip));
  LStrokePoint points[2] = {{0, 0, 2, 0xFFFFFFFF}, {3, 3, 2, 0xFFFFFFFF}};
  EXPECT_FALSE(DrawStrokeGpu(image, points, 2));
  // A declined call leaves the image in CPU memory, where the caller can still draw on it.
  EXPECT_FALSE(image.IsOnGpu());
}

}  // namespace
