/*
 * Checks the page curl and shatter effects in two layers. The arithmetic (curl angles, triangle
 * indices, shard opacity) is tested with plain calls and no device. Whole draws then run under the
 * GpuImageTest fixture: a source is built in CPU memory, drawn, downloaded and compared by pixel.
 * A drawn image has to be downloaded before its pixels are read, because Pixel works on CPU
 * memory.
 */
#include "gpu/GpuDrawing.h"

#include <cmath>
#include <vector>

#include "GpuImageSupport.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/ImageGpuConvert.h"
#include "gpu/GpuHooks.h"

namespace {

float Degrees(float radians) { return radians * 180.0f / 3.14159265f; }

TEST(PageCurl, AnglesAtTheKnownProgressPoints) {
  struct { double progress; float theta, rho; } cases[] = {{0, 90, 0}, {0.333, 22.5f, 0}, {1, 10, 80}};
  for (auto c : cases) {
    float theta, rho;
    PageCurlAngles(c.progress, &theta, &rho);
    EXPECT_NEAR(Degrees(theta), c.theta, 1e-3) << c.progress;
    EXPECT_NEAR(Degrees(rho), c.rho, 1e-3) << c.progress;
  }
}

TEST(PageCurl, IndexOrderFollowsTheLiftedCorner) {
  uint16_t plain[2400], mirrored[2400];
  BuildPageCurlIndices(false, false, plain);
  BuildPageCurlIndices(true, true, mirrored);
  // The vertices form rows of 21, so vertex 21 lies next to vertex 0 in the following row.
  // Mirroring both ways turns index i into 440 - i: 0, 21, 1, 22 become 440, 419, 439, 418.
  const uint16_t firstPlain[6] = {0, 21, 1, 21, 1, 22};
  const uint16_t firstMirrored[6] = {440, 419, 439, 419, 439, 418};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(plain[i], firstPlain[i]);
    EXPECT_EQ(mirrored[i], firstMirrored[i]);
  }
  // A grid of 21 x 21 has 441 vertices, so 440 is the last valid index; the 2400 entries are 20 x
  // 20 cells of six.
  for (uint16_t i : mirrored) EXPECT_LE(i, 440);
}

TEST(Shatter, ShardOpacityByDepth) {
  EXPECT_EQ(ShardOpacity(4.0f), 0.0f);
  EXPECT_EQ(ShardOpacity(5.0f), 0.0f);
  // NaN equals nothing, so this holds only if the function turns NaN into 0 itself.
  EXPECT_EQ(ShardOpacity(NAN), 0.0f);
  EXPECT_FLOAT_EQ(ShardOpacity(3.0f), 0.5f);
  EXPECT_FLOAT_EQ(ShardOpacity(1.0f), 1.0f);
}

class DrawingTest : public GpuImageTest {
 protected:
  static void Make(LImageBuffer& image, int32_t w, int32_t h, bool ramp, uint8_t value) {
    MakeBgra(image, w, h, [&](int32_t x, int32_t, uint8_t* p) {
      // A ramp needs a width above 1, since it divides by w - 1. At width 200, x = 20 gives 20 *
      // 255 / 199 = 25.
      p[0] = ramp ? uint8_t(x * 255 / (w - 1)) : value;
      p[1] = p[2] = value;
      p[3] = 255;
    });
  }
  static const uint8_t* Pixel(LImageBuffer& image, int32_t x, int32_t y) {
    return image.GetBits() + y * image.stride0 + x * 4;
  }
};

TEST_F(DrawingTest, ShardsAtRestRebuildTheImageAndFarOnesFade) {
  LImageBuffer source, destination;
  Make(source, 200, 100, true, 90);
  // One entry per shard, 100 x 100, indexed row * 100 + column with rows counted from the bottom.
  // On a 200 x 100 image a shard is 2 pixels wide and 1 high, so row 50, column 50 starts at
  // pixels 100 and 101 of row 49.
  std::vector<float> depths(10000, 0.0f), angles(10000, 0.0f);
  depths[50 * 100 + 50] = 3.0f;  // fades to half
  depths[10 * 100 + 10] = 4.0f;  // gone
  ASSERT_TRUE(DrawShatterGpu(destination, source, depths.data(), angles.data()));
  ASSERT_TRUE(destination.IsOnGpu());
  ASSERT_TRUE(destination.DownloadFromGpu());
  EXPECT_NEAR(Pixel(destination, 20, 30)[0], Pixel(source, 20, 30)[0], 2);
  EXPECT_EQ(Pixel(destination, 20, 30)[3], 255);
  // Shard row 10 from the bottom, column 10: pixels 20 and 21 of row 89.
  EXPECT_EQ(Pixel(destination, 21, 89)[3], 0);
  // Row 50, column 50 comes nearer and larger; its left part stays on top.
  EXPECT_EQ(Pixel(destination, 101, 49)[3], 128);
}

TEST_F(DrawingTest, PageCurlAtStartShowsTheWholePageAndLaterUncoversTheDestination) {
  LImageBuffer source;
  Make(source, 64, 64, true, 200);
  LImageBuffer flat;
  ASSERT_TRUE(DrawPageCurlGpu(flat, source, 0.0, false, false));
  ASSERT_TRUE(flat.DownloadFromGpu());
  for (int32_t y = 2; y < 62; y += 7)
    for (int32_t x = 2; x < 62; x += 7) ASSERT_NEAR(Pixel(flat, x, y)[0], Pixel(source, x, y)[0], 3) << x << "," << y;
  for (bool mirrored : {false, true}) {
    LImageBuffer curled;
    Make(curled, 64, 64, false, 7);  // the incoming image, already in place
    ASSERT_TRUE(DrawPageCurlGpu(curled, source, 0.8, mirrored, mirrored));
    ASSERT_TRUE(curled.DownloadFromGpu());
    int uncovered = 0;
    // Green is 200 all over the source and 7 in the incoming image, so a 7 marks a pixel the page
    // no longer covers. Blue would not do, as it is a ramp.
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) uncovered += Pixel(curled, x, y)[1] == 7;
    EXPECT_GT(uncovered, 64 * 64 / 10) << mirrored;
    EXPECT_LT(uncovered, 64 * 64) << mirrored;
  }
}

TEST_F(DrawingTest, NothingDrawsWithoutUsableGpu) {
  // Taken away after the fixture registered it, so both draws have to notice the missing backend
  // and return false.
  SetImageGpuBackend(nullptr);
  LImageBuffer source, destination;
  Make(source, 8, 8, true, 1);
  std::vector<float> zeros(10000, 0.0f);
  EXPECT_FALSE(DrawShatterGpu(destination, source, zeros.data(), zeros.data()));
  EXPECT_FALSE(DrawPageCurlGpu(destination, source, 0.5, false, false));
}

}  // namespace
