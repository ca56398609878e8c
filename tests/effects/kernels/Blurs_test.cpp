#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "KernelTestSupport.h"
#include "base/containers/CheckedAlloc.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/kernels/AlphaFeather.h"
#include "effects/kernels/IteratedBlur.h"
#include "effects/kernels/PolarBlur.h"

using namespace kernel_test;

TEST(IteratedBlur, PairRadiiShrinkByQuarters) {
  float radii[kMostBlurPairs];
  struct Case {
    double radius;
    std::vector<float> pairs;
  } cases[] = {{-20, {20, 5}}, {40, {40, 10}}, {16, {16, 4}}, {15, {15}}, {0.5, {}}};
  for (const Case& c : cases) {
    const int32_t n = IteratedBlurPairRadii(c.radius, radii);
    EXPECT_EQ(std::vector<float>(radii, radii + n), c.pairs) << c.radius;
  }
}

TEST(IteratedBlur, DeclinesWithoutADeviceOrForOtherFormats) {
  LImageBuffer bgra, bgr, out;
  MakeImage(bgra, kPixelBgra32, 8, 8, [](int32_t x, int32_t, uint8_t* p) { p[0] = uint8_t(x * 30), p[3] = 255; });
  MakeImage(bgr, kPixelBgr24, 8, 8, [](int32_t, int32_t, uint8_t* p) { p[0] = 1; });
  LSilentProgressSink sink;
  EXPECT_EQ(BlurImageGpuIterated(sink, out, bgr, -20), 2);
  EXPECT_FALSE(out.IsValid());
  EXPECT_EQ(BlurImageGpuIterated(sink, out, bgra, -20), 2);
  EXPECT_EQ(BoxBlurImageGpuIterated(out, bgra, 0), 2);
  // The frame blur then runs its own kernel.
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, -20, false);
  ASSERT_EQ(BlurFrame32(kernel, sink, out, bgra), 0);
  EXPECT_GT(out.GetBits()[0], 0);
}

TEST(BoxRowsBgr24, BlurStaysBelowAndSharpenAbove) {
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, -10, false);
  for (int32_t count : {3, 64}) {
    std::vector<uint8_t> row(static_cast<size_t>(count) * 3, 255), out(row.size());
    kernel.BlurRowBgr24(row.data(), out.data(), count);
    EXPECT_LE(*std::max_element(out.begin(), out.end()), 254) << count;
    EXPECT_GE(*std::min_element(out.begin(), out.end()), 250) << count;
    std::fill(row.begin(), row.end(), 90);
    kernel.SharpenRowBgr24(row.data(), out.data(), count);
    EXPECT_GE(*std::min_element(out.begin(), out.end()), 90) << count;
  }
  // Three pixels under a radius of 10: every box is cut by the row ends and
  // renormalised, so the mean of the row comes out at every pixel.
  const uint8_t three[9] = {0, 0, 0, 90, 90, 90, 180, 180, 180};
  uint8_t out[9];
  kernel.BlurRowBgr24(three, out, 3);
  for (uint8_t v : out) EXPECT_NEAR(v, 89, 1);
  // A bright pixel between dark ones is raised to 255 by the sharpen.
  std::vector<uint8_t> spike(30, 10);
  spike[15] = spike[16] = spike[17] = 250;
  std::vector<uint8_t> sharp(30);
  kernel.SharpenRowBgr24(spike.data(), sharp.data(), 10);
  EXPECT_EQ(sharp[15], 255);
}

TEST(AlphaFeather, InteriorEdgesAndTransparentPixels) {
  LImageBuffer matte, out;
  MakeImage(matte, kPixelBgra32, 80, 60, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = 11, p[1] = 22, p[2] = 33;
    p[3] = x >= 10 && x < 70 && y >= 10 && y < 50 ? 255 : 0;
  });
  LAlphaFeather feather;
  feather.SetRadius(10);
  LSilentProgressSink sink;
  ASSERT_EQ(feather.Apply(sink, out, matte), 0);
  // Each pass keeps 65522 / 65536 of an opaque line: 254 across the rows,
  // 253 once the columns have run over them too.
  EXPECT_EQ(PixelOf(out, 40, 30)[3], 253);
  std::vector<uint8_t> line(4 * 60, 255), alpha(4 * 60, 0);
  FeatherAlphaLine(feather, line.data(), alpha.data(), 60);
  EXPECT_EQ(alpha[4 * 30 + 3], 254);
  EXPECT_EQ(alpha[4 * 30], 0);  // colour bytes of the output untouched
  EXPECT_EQ(PixelOf(out, 5, 30)[3], 0);
  EXPECT_LT(PixelOf(out, 10, 30)[3], 160);
  EXPECT_GT(PixelOf(out, 10, 30)[3], 60);
  EXPECT_EQ(PixelOf(out, 10, 30)[2], 33);
  // Radius 0 copies; an RGB24 source is refused.
  LAlphaFeather none;
  LImageBuffer copy, rgb;
  ASSERT_EQ(none.Apply(sink, copy, matte), 0);
  EXPECT_EQ(std::memcmp(copy.GetBits(), matte.GetBits(), matte.GetDataSize()), 0);
  MakeImage(rgb, kPixelRgb24, 4, 4, [](int32_t, int32_t, uint8_t*) {});
  EXPECT_EQ(none.Apply(sink, copy, rgb), 2);
}

TEST(AlphaFeather, RadiusIsKeptToTheDiagonal) {
  LImageBuffer small, huge, bounded;
  MakeImage(small, kPixelBgra32, 6, 4, [](int32_t x, int32_t, uint8_t* p) { p[3] = uint8_t(x ? 255 : 0); });
  LAlphaFeather feather;
  feather.SetRadius(1ull << 40);
  LSilentProgressSink sink;
  ASSERT_EQ(feather.Apply(sink, huge, small), 0);
  LAlphaFeather diagonal;
  diagonal.SetRadius(8);  // ceil(sqrt(36 + 16))
  ASSERT_EQ(diagonal.Apply(sink, bounded, small), 0);
  EXPECT_EQ(std::memcmp(huge.GetBits(), bounded.GetBits(), small.GetDataSize()), 0);
}

TEST(PolarBlur, PolarImageSizeAndTheRoundTrip) {
  int32_t n = 0, r = 0;
  PolarImageSize(1920, 1080, &n, &r);
  EXPECT_EQ(n, 5996);
  EXPECT_EQ(r, 1102);
  LImageBuffer frame;
  MakeImage(frame, kPixelBgra32, 24, 16, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = 120, p[3] = 255; });
  LPolarBlur blur;
  blur.amount = 0.4;  // rounds to 0: only the two resamplings
  ASSERT_EQ(blur.Apply(frame), 0);
  EXPECT_NEAR(PixelOf(frame, 5, 5)[0], 120, 4);  // truncated 1/256 weights, twice
  LImageBuffer rgb;
  MakeImage(rgb, kPixelRgb24, 4, 4, [](int32_t, int32_t, uint8_t* p) { p[0] = 3; });
  EXPECT_EQ(blur.Apply(rgb), 2);
}

TEST(PolarBlur, CircularAveragesAroundAndRadialAlongTheRadius) {
  LImageBuffer polar;
  MakeImage(polar, kPixelBgra32, 9, 7, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = uint8_t(x == 0 ? 90 : 0), p[1] = uint8_t(y == 2 ? 90 : 0), p[2] = 0, p[3] = 255;
  });
  // A radius past half the row is a full-turn average: 90 / 9 everywhere.
  ASSERT_EQ(BoxBlurRowsWrapped(polar, 100, polar.height), 0);
  for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(PixelOf(polar, x, 3)[0], 10);
  // Growing windows trail toward the centre: rows above the bright row 2
  // stay dark, the rows after it average it in (rows 1 to 3 at row 3).
  ASSERT_EQ(BoxBlurColumnsGrowing(polar, 3, polar.width), 0);
  EXPECT_EQ(PixelOf(polar, 4, 1)[1], 0);
  EXPECT_EQ(PixelOf(polar, 4, 3)[1], 30);
  EXPECT_GT(PixelOf(polar, 4, 4)[1], 0);
}

namespace {
void* RefuseLarge(size_t n) { return n > 100000 ? nullptr : std::malloc(n); }
}  // namespace

TEST(PolarBlur, APolarImageThatCannotBeHadIsRefusedCleanly) {
  LImageBuffer frame;
  MakeImage(frame, kPixelBgra32, 200, 120, [](int32_t x, int32_t, uint8_t* p) { p[0] = uint8_t(x), p[3] = 255; });
  std::vector<uint8_t> before(frame.GetBits(), frame.GetBits() + frame.GetDataSize());
  SetRawAllocatorForTesting(RefuseLarge);
  LPolarBlur blur;
  blur.amount = 5;
  const int32_t result = blur.Apply(frame);
  SetRawAllocatorForTesting(nullptr);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(std::memcmp(before.data(), frame.GetBits(), before.size()), 0);
}
