// The fast bilinear scaler: steps and starts, row blends, the one-row
// source, refused sizes, formats through BGRA32, and SSE2 against scalar.
#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "frame/BilinearScaler.h"

using namespace conversion_test;

TEST(BilinearScaler, StepsAndStarts) {
  uint32_t step, start;
  BilinearStep(640, 1280, &step, &start);
  // Steps are 16.16 fixed point. Here 41877503 / 1279 gives 32742, and 1279 such steps end at
  // 41877018, still below column 639. The -1 keeps that so even when the division is exact, so the
  // right-hand neighbour stays inside the row.
  EXPECT_EQ(step, (639u * 65536 - 1) / 1279);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ((start + 1279 * step) >> 16, 638u);  // the last output reads columns 638 and 639
  BilinearStep(1280, 640, &step, &start);
  EXPECT_EQ(step, 1279u * 65536 / 640);
  // Shrinking starts half a step in: the step is 130969, a little under two columns, and the start
  // is 65484, just short of column 1.
  EXPECT_EQ(start, step / 2);
}

TEST(BilinearScaler, BlendRoundsAsSpecified) {
  const uint8_t a[3] = {0, 10, 255}, b[3] = {255, 11, 0};
  uint8_t out[3];
  BlendRows(out, a, b, 128, 3);
  // At weight 128 of 256 the values 10 and 11 meet at 10.5, which goes up to 11, and 0 and 255
  // give 127.5, so 128 whichever row comes first.
  EXPECT_EQ((std::vector<uint8_t>(out, out + 3)), (std::vector<uint8_t>{128, 11, 128}));
  BlendRows(out, a, b, 64, 3);
  // A weight of 64 takes a quarter of the second row: 10.25 becomes 10, and 255 * 192 / 256 =
  // 191.25 becomes 191.
  EXPECT_EQ((std::vector<uint8_t>(out, out + 3)), (std::vector<uint8_t>{64, 10, 191}));
}

TEST(BilinearScaler, OneRowSourceRepeatsTheResampledRow) {
  LImageBuffer source, destination;
  Allocate(source, kPixelBgra32, 9, 1);
  FillRandom(source, 5);
  ASSERT_TRUE(ScaleImageBilinear(destination, source, 20, 6));
  ASSERT_EQ(destination.width, 20);
  ASSERT_EQ(destination.height, 6);
  // 80 bytes are 20 pixels of 4 bytes, so padding at the end of a row is not compared.
  for (int y = 1; y < 6; ++y) EXPECT_EQ(0, std::memcmp(Pixel(destination, 0, 0), Pixel(destination, 0, y), 80));
}

TEST(BilinearScaler, RowsOnASourceRowAreCopied) {
  // 5 rows onto 3: positions 0, 2 and 4 rows exactly.
  LImageBuffer source, destination;
  Allocate(source, kPixelBgr24, 4, 5);
  FillRandom(source, 9);
  ASSERT_TRUE(ScaleImageBilinear(destination, source, 4, 2));
  uint32_t step, start;
  BilinearStep(5, 2, &step, &start);
  EXPECT_EQ(step, 131072u);  // two rows
  // The step is 4 * 65536 / 2 and the start is half of it, 65536, so the two output rows fall
  // exactly on source rows 1 and 3. With no fraction to blend, the first must equal row 1 in all
  // 12 bytes, 4 pixels of 3.
  EXPECT_EQ(0, std::memcmp(Pixel(destination, 0, 0), Pixel(source, 0, 1), 12));
}

TEST(BilinearScaler, OversizedAndInvalidRequestsLeaveTheDestination) {
  LImageBuffer source, destination;
  Allocate(source, kPixelBgra32, 8, 8);
  FillRandom(source, 1);
  // The destination starts with a format and size unlike the source's, so a refused call that
  // touched it would show.
  Allocate(destination, kPixelRgb565, 3, 3);
  EXPECT_FALSE(ScaleImageBilinear(destination, source, 70000, 10));
  // INT32_MIN has no positive counterpart in 32 bits, so its magnitude cannot be used as a size.
  EXPECT_FALSE(ScaleImageBilinear(destination, source, 10, INT32_MIN));
  EXPECT_EQ(destination.format, kPixelRgb565);
  EXPECT_EQ(destination.width, 3);
  // Negative sizes count by their magnitude; 0 gives the empty image.
  EXPECT_TRUE(ScaleImageBilinear(destination, source, -4, -2));
  EXPECT_EQ(destination.width, 4);
  // This function takes the source first, the reverse of ScaleImageBilinear. It is the destination
  // that ends up empty.
  EXPECT_TRUE(ScaleImageBilinear32(source, destination, 0, 5));
  EXPECT_EQ(destination.format, kPixelNone);
}

TEST(BilinearScaler, EveryFormatKeepsItsFormatAndAspect) {
  for (int32_t format : {kPixelBgra32, kPixelBgr24, kPixelRgb565, kPixelRgb24, kPixelYuy2, kPixelI420, kPixelI420Full,
                         kPixelArgb1555}) {
    SCOPED_TRACE(format);
    LImageBuffer source, destination;
    // Odd sizes leave YUY2 and I420 with a last column that has no partner to share its chroma.
    Allocate(source, format, 33, 17);
    FillRandom(source, 2);
    source.aspectNum = 16;
    source.aspectDen = 12;
    ASSERT_TRUE(ScaleImageBilinear(destination, source, 20, 41));
    EXPECT_EQ(destination.format, format);
    EXPECT_EQ(destination.width, 20);
    EXPECT_EQ(destination.height, 41);
    // The aspect 16:12 comes back in lowest terms as 4:3, and the change of shape from 33x17 to
    // 20x41 does not enter into it.
    EXPECT_EQ(destination.aspectNum, 4);
    EXPECT_EQ(destination.aspectDen, 3);
  }
}

TEST(BilinearScaler, UniformPicturesStayUniform) {
  LImageBuffer source, destination;
  Allocate(source, kPixelI420, 64, 36);
  LImagePlanes p;
  ASSERT_TRUE(GetImagePlanes(p, source));
  // The planes get 90, 91 and 92, so a plane read in place of another would show. A blend of equal
  // samples has to return that same sample whatever the weights.
  for (int k = 0; k < 3; ++k)
    for (int64_t y = 0; y < (k ? p.chromaRows : p.height); ++y) std::memset(p.Row(k, y), 90 + k, p.stride[k]);
  ASSERT_TRUE(ScaleImageBilinear(destination, source, 45, 29));
  LImagePlanes d;
  ASSERT_TRUE(GetImagePlanes(d, destination));
  for (int k = 0; k < 3; ++k)
    for (int64_t y = 0; y < (k ? d.chromaRows : d.height); ++y)
      for (int64_t x = 0; x < (k ? d.chromaWidth : d.width); ++x) ASSERT_EQ(d.Row(k, y)[x], 90 + k);
}

TEST(BilinearScaler, SimdAndScalarWriteTheSameBytes) {
  const int sizes[][4] = {{640, 480, 1280, 960}, {1280, 960, 640, 480}, {37, 19, 101, 7}, {1920, 1080, 1280, 720}};
  for (int32_t format : {kPixelBgra32, kPixelI420}) {
    for (const auto& s : sizes) {
      SCOPED_TRACE(testing::Message() << format << ": " << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3]);
      LImageBuffer source, vector, scalar;
      Allocate(source, format, s[0], s[1]);
      FillRandom(source, 11);
      ASSERT_TRUE(ScaleImageBilinear(vector, source, s[2], s[3]));
      {
        // The vector code is switched off only inside these braces, so the first result comes from
        // the normal path and the second from the scalar one.
        ScopedCpuFeatures off(NoSimd());
        ASSERT_TRUE(ScaleImageBilinear(scalar, source, s[2], s[3]));
      }
      EXPECT_TRUE(PictureBytes(vector) == PictureBytes(scalar));
    }
  }
}
