/*
 * Checks the CPU forms of edge detection, vignette, image mixing and fisheye on images small
 * enough to work out by hand. Each test builds its source with a per-pixel function, runs the
 * kernel and compares single bytes with computed values. The kernels that return a status give 0
 * when done and 2 when they refuse; edge detection returns none, so its output has to be tested
 * for validity.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "KernelTestSupport.h"
#include "effects/kernels/EffectPixelKernels.h"

using namespace kernel_test;

TEST(DetectEdges, FlatImagesAreBlackAndTinyOnesUntouched) {
  LImageBuffer flat, out;
  MakeImage(flat, kPixelBgra32, 6, 5, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = 90, p[3] = 33; });
  DetectEdges(out, flat);
  ASSERT_TRUE(out.IsValid());
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const uint8_t* p = PixelOf(out, x, y);
      EXPECT_EQ(p[0] | p[1] | p[2], 0);
      EXPECT_EQ(p[3], 33);
    }
  // A 2x2 image has no pixel with neighbours on all sides, so the output is never allocated.
  // Callers must test it before reading.
  LImageBuffer tiny, tinyOut;
  MakeImage(tiny, kPixelBgra32, 2, 2, [](int32_t x, int32_t, uint8_t* p) { p[0] = uint8_t(x * 200); });
  DetectEdges(tinyOut, tiny);
  EXPECT_FALSE(tinyOut.IsValid());
}

TEST(DetectEdges, AVerticalStepAndItsBorders) {
  LImageBuffer step, out;
  MakeImage(step, kPixelBgra32, 6, 4, [](int32_t x, int32_t, uint8_t* p) {
    p[0] = x < 3 ? 0 : 40, p[1] = p[2] = 0, p[3] = 255;
  });
  DetectEdges(out, step);
  // gx = 2 x 40 + 40 + 40 at the columns beside the step.
  EXPECT_EQ(PixelOf(out, 2, 1)[0], 160);
  EXPECT_EQ(PixelOf(out, 3, 1)[0], 160);
  // Both horizontal neighbours of column 1, columns 0 and 2, are dark, so the edge is exactly two
  // pixels wide.
  EXPECT_EQ(PixelOf(out, 1, 2)[0], 0);
  // Border pixels have no full neighbourhood and repeat the nearest inner result: (0, 0) takes (1,
  // 1) and (5, 3) takes (4, 2).
  EXPECT_EQ(PixelOf(out, 0, 0)[0], PixelOf(out, 1, 1)[0]);
  EXPECT_EQ(PixelOf(out, 5, 3)[0], PixelOf(out, 4, 2)[0]);
}

TEST(Vignette, StrengthZeroColoursOnlyTheOutside) {
  LImageBuffer image;
  MakeImage(image, kPixelBgra32, 40, 20, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = 100, p[3] = 255; });
  LVignetteSettings settings;
  settings.size = 0.2;
  settings.strength = 0;
  // Red is byte 2 in BGRA, the byte read below, so a tinted pixel would show up as a value above
  // 100.
  settings.red = 255;
  ASSERT_EQ(ApplyVignette(settings, image), 0);
  EXPECT_EQ(PixelOf(image, 20, 10)[2], 100);  // centre
  EXPECT_EQ(PixelOf(image, 0, 0)[2], 100);    // inside the outer radius
  // Radii that meet (size 0.5 with a 0.8 outer ring still differ; force them
  // equal with a height where both truncate alike) divide by nothing.
  LImageBuffer one;
  MakeImage(one, kPixelBgra32, 1, 1, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = 100, p[3] = 255; });
  settings.size = 0.5;
  settings.strength = 1;
  EXPECT_EQ(ApplyVignette(settings, one), 0);
  settings.size = -7;  // clamped
  EXPECT_EQ(ApplyVignette(settings, image), 0);
  LImageBuffer none;
  // An image that was never allocated is refused, whereas the out-of-range size above is accepted.
  EXPECT_EQ(ApplyVignette(settings, none), 2);
}

TEST(Vignette, OutsideTakesTheColourAndTheBandBlends) {
  LImageBuffer image;
  MakeImage(image, kPixelBgra32, 10, 10, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = 100, p[3] = 0; });
  LVignetteSettings settings;
  settings.size = 0.3;
  settings.strength = 1;
  settings.blue = 200;
  ASSERT_EQ(ApplyVignette(settings, image), 0);
  // ri = 2^2, ro = 8^2: (0, 0) has e = (25 + 25 - 4) / 60.
  const int32_t k = static_cast<int32_t>(46.0 / 60 * 255);
  // k is 195, so blue becomes (100 x 60 + 195 x 200) / 255 = 176. Alpha starts at 0 and is blended
  // toward 255, which leaves k itself.
  EXPECT_EQ(PixelOf(image, 0, 0)[0], (100 * (255 - k) + k * 200) / 255);
  EXPECT_EQ(PixelOf(image, 0, 0)[3], k);
  // The centre lies within the inner radius of 2 and keeps its colour.
  EXPECT_EQ(PixelOf(image, 5, 5)[0], 100);
}

TEST(MixImages, EndsAndRefusals) {
  LImageBuffer a, b, out;
  MakeImage(a, kPixelRgba32, 3, 2, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 10; });
  MakeImage(b, kPixelRgba32, 3, 2, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 210; });
  out.Allocate(a.Format());
  // The fill of 7 shows that a refused weight leaves the output as it was.
  std::memset(out.GetBits(), 7, out.GetDataSize());
  EXPECT_EQ(MixImages32(out, a, b, 1.5), 2);
  EXPECT_EQ(out.GetBits()[0], 7);
  ASSERT_EQ(MixImages32(out, a, b, 0), 0);
  EXPECT_EQ(out.GetBits()[3], 10);
  ASSERT_EQ(MixImages32(out, a, b, 1), 0);
  EXPECT_EQ(out.GetBits()[3], 210);
  // The weight belongs to the second image: 10 x 0.75 + 210 x 0.25 = 60. Alpha is mixed like the
  // colours.
  ASSERT_EQ(MixImages32(out, a, b, 0.25), 0);
  EXPECT_EQ(out.GetBits()[3], 60);
  EXPECT_EQ(MixImages24(out, a, b, 0.5), 2);  // 4-byte pixels
  LImageBuffer c, d, e;
  // The first image has the alpha bit set and blue 2, the second has it clear and blue 30. The
  // result must be exactly 16, so the five-bit blue is averaged on its own and the half-covered
  // alpha bit drops to 0.
  MakeImage(c, kPixelArgb1555, 2, 1, [](int32_t, int32_t, uint8_t* p) { const uint16_t v = 0x8000 | 2; std::memcpy(p, &v, 2); });
  MakeImage(d, kPixelArgb1555, 2, 1, [](int32_t, int32_t, uint8_t* p) { const uint16_t v = 30; std::memcpy(p, &v, 2); });
  e.Allocate(c.Format());
  ASSERT_EQ(MixImages16(e, c, d, 0.5), 0);
  uint16_t v;
  std::memcpy(&v, e.GetBits(), 2);
  EXPECT_EQ(v, 16);
}

TEST(Fisheye, StrengthZeroCopiesAndTheCentreStays) {
  LImageBuffer source;
  MakeImage(source, kPixelBgra32, 21, 15, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = uint8_t(x * 12), p[1] = uint8_t(y * 17), p[2] = uint8_t(x ^ y), p[3] = 255;
  });
  LFisheyeSettings settings;
  // Both sampling modes must give an exact copy at strength 0, so interpolation may not disturb a
  // point that falls on a whole pixel.
  for (uint8_t smooth : {0, 1}) {
    settings.smooth = smooth;
    settings.strength = 0;
    LImageBuffer copy;
    ASSERT_EQ(ApplyFisheye(settings, copy, source), 0);
    EXPECT_EQ(std::memcmp(copy.GetBits(), source.GetBits(), source.GetDataSize()), 0);
    settings.strength = 2;
    LImageBuffer lens;
    ASSERT_EQ(ApplyFisheye(settings, lens, source), 0);
    // 21 x 15 has a true middle pixel, (10, 7), which the lens maps onto itself. An even size
    // would have none.
    EXPECT_EQ(std::memcmp(PixelOf(lens, 10, 7), PixelOf(source, 10, 7), 4), 0) << int(smooth);
    // A corner shows a point nearer the centre.
    EXPECT_GT(PixelOf(lens, 0, 0)[0], 0) << int(smooth);
    settings.strength = -2;
    LImageBuffer undo;
    EXPECT_EQ(ApplyFisheyeCursor(settings, undo, source), 0);
  }
  // An empty output is allocated by the call, but one already allocated with another size is
  // refused rather than resized.
  LImageBuffer wrongSize;
  wrongSize.Allocate(LImageFormat(kPixelBgra32, 3, 3));
  EXPECT_EQ(ApplyFisheye(settings, wrongSize, source), 2);
}
