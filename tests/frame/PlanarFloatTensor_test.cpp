/*
 * Fills float tensors from small images and compares the values with the source bytes times
 * 0.003921569, which maps 255 to about 1. The tensor holds a whole red plane, then green, then
 * blue, whatever the byte order of the image. Expected values come from FillGrid's pattern or, for
 * I420, from a separate conversion to BGRA32. Refused calls are checked by their result and by a
 * -1 prefill at the start of the tensor.
 */
#include "frame/PlanarFloatTensor.h"

#include <gtest/gtest.h>

#include <vector>

#include "ConversionTestSupport.h"

using namespace conversion_test;

namespace {

// A 2 x 2 image whose pixel (x, y) has red 10 + x + 2y, green 100 + ..., blue 200 + ....
void FillGrid(LImageBuffer& b, bool blueFirst) {
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      uint8_t* px = Pixel(b, x, y);
      // k runs from 0 to 3, so pixel (1, 1) has red 13, green 103 and blue 203.
      int k = x + 2 * y;
      px[blueFirst ? 2 : 0] = static_cast<uint8_t>(10 + k);
      px[1] = static_cast<uint8_t>(100 + k);
      px[blueFirst ? 0 : 2] = static_cast<uint8_t>(200 + k);
      px[3] = 255;
    }
  }
}

TEST(PlanarFloatTensor, SmallImageRepeatsItsLastColumnAndRow) {
  for (int32_t format : {kPixelBgra32, kPixelRgba32}) {
    SCOPED_TRACE(format);
    LImageBuffer image;
    Allocate(image, format, 2, 2);
    FillGrid(image, format == kPixelBgra32);
    std::vector<float> t(27, -1.0f);
    ASSERT_TRUE(ImageToPlanarFloatTensor(image, 3, 3, {t.data(), t.size()}));
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) {
        // Clamping to 1 repeats the edge: output (2, 2) reads pixel (1, 1), so k is 3.
        int k = std::min(x, 1) + 2 * std::min(y, 1);
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_FLOAT_EQ(t[y * 3 + x], (10 + k) * 0.003921569f);
        EXPECT_FLOAT_EQ(t[9 + y * 3 + x], (100 + k) * 0.003921569f);
        EXPECT_FLOAT_EQ(t[18 + y * 3 + x], (200 + k) * 0.003921569f);
      }
    }
  }
}

TEST(PlanarFloatTensor, LargeImageIsCutAndOtherFormatsReadAsBgra) {
  LImageBuffer image, bgra;
  Allocate(image, kPixelI420, 6, 4);
  FillRandom(image, 3);
  Allocate(bgra, kPixelBgra32, 6, 4);
  ASSERT_TRUE(bgra.ConvertFrom(image));
  std::vector<float> t(3 * 2 * 3);
  // The 2 x 3 output takes the top left corner unscaled. A plane has 6 values, so blue starts at
  // 12.
  ASSERT_TRUE(ImageToPlanarFloatTensor(image, 2, 3, {t.data(), t.size()}));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 2; ++x) {
      const uint8_t* px = Pixel(bgra, x, y);
      EXPECT_FLOAT_EQ(t[y * 2 + x], px[2] * 0.003921569f);
      EXPECT_FLOAT_EQ(t[12 + y * 2 + x], px[0] * 0.003921569f);
    }
  }
}

TEST(PlanarFloatTensor, Refusals) {
  LImageBuffer image, empty;
  Allocate(image, kPixelBgra32, 2, 2);
  std::vector<float> t(27, -1.0f);
  // 3 * 3 * 3 needs 27 values, so 26 is one short.
  EXPECT_FALSE(ImageToPlanarFloatTensor(image, 3, 3, {t.data(), 26}));
  EXPECT_FALSE(ImageToPlanarFloatTensor(image, 3, 3, {nullptr, 27}));
  EXPECT_FALSE(ImageToPlanarFloatTensor(image, 0, 3, {t.data(), 0}));
  EXPECT_FALSE(ImageToPlanarFloatTensor(empty, 3, 3, {t.data(), 27}));
  // The size needed is 3 * 2^60 values, which would wrap to 0 in 32 bits and seem to fit.
  EXPECT_FALSE(ImageToPlanarFloatTensor(image, 0x40000000, 0x40000000, {t.data(), 27}));
  // NV12 reaches BGRA32 only on a GPU; without one the image cannot be read.
  LImageBuffer nv12;
  Allocate(nv12, kPixelNv12, 2, 2);
  EXPECT_FALSE(ImageToPlanarFloatTensor(nv12, 3, 3, {t.data(), 27}));
  EXPECT_EQ(t[0], -1.0f);
}

}  // namespace
