// Uncompressed pictures as video media types: sizes, rates, frame times,
// row order and the colour masks of bit fields.
#include <gtest/gtest.h>

#include "frame/PixelFormat.h"
#include "media/directshow/VideoMediaType.h"

namespace {

// Builds media types for packed, planar and padded pictures and checks the numbers
// MakeVideoMediaType derives from size, format and rate. Each call fills the caller's struct,
// which the second test uses again for its next format.
TEST(VideoMediaType, Rgb565BitFieldsAt25Fps) {
  LPixelFormatDescriptor rgb565{kPixelRgb565, kSubtypeRgb565, 3};
  LVideoMediaType m;
  ASSERT_TRUE(MakeVideoMediaType(rgb565, 640, 480, false, 25.0, false, &m));
  EXPECT_EQ(m.type.major, LMediaMajor::kVideo);
  EXPECT_EQ(m.type.formatType, LMediaFormatType::kVideoInfo);
  // 640 * 480 * 2 bytes; times 8 bits and 25 frames that makes the bit rate below.
  EXPECT_EQ(m.sampleSize, 614400u);
  EXPECT_EQ(m.bitRate, 122880000u);
  // Counted in 100 ns units: 10000000 / 25.
  EXPECT_EQ(m.type.video.avgTimePerFrame, 400000);
  // The 88-byte header is followed by three 4-byte colour masks.
  EXPECT_EQ(m.type.formatBytes, 88u + 12u);
  EXPECT_EQ(m.colorMasks[0], 0xF800u);
  EXPECT_EQ(m.colorMasks[1], 0x07E0u);
  EXPECT_EQ(m.colorMasks[2], 0x001Fu);
  EXPECT_EQ(m.type.video.bitmap.height, -480) << "top-down rows";
  EXPECT_EQ(m.type.video.bitmap.bitCount, 16);
  EXPECT_TRUE(m.fixedSizeSamples);
  EXPECT_FALSE(m.temporalCompression);
  EXPECT_EQ(m.targetRect[2], 640);
  EXPECT_EQ(m.targetRect[3], 480);
}

TEST(VideoMediaType, YuvHeightsArePositiveAndPlanarSizesCountTheQuarterPlanes) {
  LPixelFormatDescriptor i420{kPixelI420, kSubtypeI420, kSubtypeI420};
  LVideoMediaType m;
  ASSERT_TRUE(MakeVideoMediaType(i420, 321, 241, false, 0.0, true, &m));
  EXPECT_EQ(m.type.video.bitmap.height, 241);
  // Odd sides round up for the quarter planes, 321 to 161 and 241 to 121, so the sum is 77361 +
  // 38962 = 116323 bytes.
  EXPECT_EQ(m.sampleSize, 321u * 241u + 2u * 161u * 121u);
  EXPECT_EQ(m.type.video.avgTimePerFrame, 0) << "no rate";
  EXPECT_EQ(m.bitRate, 0u);
  // Asking for the larger header, which has room for the aspect ratio, gives 112 bytes instead of
  // 88.
  EXPECT_EQ(m.type.formatBytes, 112u);
  EXPECT_EQ(m.type.video.pictAspectX, 321u);
  EXPECT_EQ(m.type.video.pictAspectY, 241u);
  EXPECT_EQ(m.colorMasks[0], 0u);

  LPixelFormatDescriptor rgb24{kPixelBgr24, kSubtypeRgb24, 0};
  ASSERT_TRUE(MakeVideoMediaType(rgb24, 3, 2, true, 30000.0 / 1001.0, false, &m));
  EXPECT_EQ(m.type.video.bitmap.height, 2) << "bottom-up";
  EXPECT_EQ(m.sampleSize, 12u * 2u) << "rows of 9 bytes padded to 12";
  // 10000000 * 1001 / 30000 is 333666.67, rounded to the nearest unit.
  EXPECT_EQ(m.type.video.avgTimePerFrame, 333667);

  // An empty descriptor and a negative pixel format are both refused.
  EXPECT_FALSE(MakeVideoMediaType(LPixelFormatDescriptor{}, 640, 480, false, 25.0, false, &m));
  EXPECT_FALSE(MakeVideoMediaType(LPixelFormatDescriptor{-1, kSubtypeRgb24, 0}, 640, 480, false, 25.0, false, &m));
}

}  // namespace
