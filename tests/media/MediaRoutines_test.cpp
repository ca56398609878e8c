// The small media routines: format captions, parameter strings and the
// grey copy of an image.
#include <gtest/gtest.h>

#include <cstring>

#include "Utf.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "media/MediaRoutines.h"

namespace {

TEST(MediaRoutines, FormatCaptions) {
  EXPECT_EQ(U8(FormatVideoFormatText(1920, 1080, u"16:9", 29.97, u"MJPG")), "1920 x 1080 [16:9], 29.97 fps, MJPG");
  EXPECT_EQ(U8(FormatVideoFormatTextNoAspect(640, 480, 25, u"YUY2")), "640 x 480, 25.00 fps, YUY2");
  // The caption is cut at 259 characters instead of growing with the 400-character name.
  std::u16string longName(400, u'x');
  EXPECT_EQ(FormatVideoFormatText(1, 1, u"1:1", 1, longName.c_str()).size(), 259u);
}

TEST(MediaRoutines, GreyKeepsAlphaAndRefusesOtherSizes) {
  LSilentProgressSink sink;
  LImageBuffer source, destination, other;
  source.Allocate(LImageFormat(kPixelBgra32, 2, 1));
  // Two pixels in blue, green, red, alpha order: pure blue with alpha 10, then pure red with alpha
  // 200.
  uint8_t pixels[8] = {255, 0, 0, 10, 0, 0, 255, 200};
  std::memcpy(source.GetBits(), pixels, 8);
  destination.Allocate(LImageFormat(kPixelBgra32, 2, 1));
  ASSERT_EQ(ConvertImageToGrey(destination, source, sink), 0);
  const uint8_t* d = destination.GetBits();
  // Each colour is weighted in 256ths and shifted down: blue gives 25 * 255 = 6375, then 24, and
  // red gives 76 * 255 = 19380, then 75. The alpha bytes pass through untouched.
  EXPECT_EQ(d[0], (25 * 255) >> 8);
  EXPECT_EQ(d[2], (25 * 255) >> 8);
  EXPECT_EQ(d[3], 10);
  EXPECT_EQ(d[4], (76 * 255) >> 8);
  EXPECT_EQ(d[7], 200);
  other.Allocate(LImageFormat(kPixelBgra32, 3, 1));
  // A known fill shows that the refused call, which returns 2 for the differing width, leaves the
  // destination's first byte as it was.
  std::memset(other.GetBits(), 7, other.GetDataSize());
  EXPECT_EQ(ConvertImageToGrey(other, source, sink), 2);
  EXPECT_EQ(other.GetBits()[0], 7);
}

}  // namespace
