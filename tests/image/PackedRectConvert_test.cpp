// Rectangle conversions between packed formats: the channel rules, the
// rectangle bounds and the cancel test.
#include <cstring>

#include "ImageTestSupport.h"
#include "image/PackedRectConvert.h"

namespace {

// Counts how often the conversion asks whether to stop, and answers with the flag a test sets.
struct CountingSink : RecordingSink {
  int tests = 0;
  bool IsCancelled() override {
    ++tests;
    return cancel;
  }
};

// One pixel of the source format converted into the destination format.
Bytes ConvertOne(int32_t from, const Bytes& pixel, int32_t to) {
  LImageBuffer source, destination;
  source.Allocate(LImageFormat(from, 1, 1));
  destination.Allocate(LImageFormat(to, 1, 1));
  std::memcpy(source.GetBits(), pixel.data(), pixel.size());
  CountingSink sink;
  EXPECT_EQ(ConvertImageRect(sink, destination, source, {0, 0, 1, 1}, {0, 0, 1, 1}), 0);
  EXPECT_EQ(sink.tests, 1);  // one row: exactly one cancel test
  // The size of one destination pixel in bytes. The 2-byte test relies on the 16-bit formats
  // having neighbouring constants, with kPixelArgb1555 between the two ends.
  int n = to == kPixelBgr24 || to == kPixelRgb24 ? 3 : to >= kPixelRgb565 && to <= kPixelRgb555 ? 2 : 4;
  return Bytes(destination.GetBits(), destination.GetBits() + n);
}

TEST(PackedRectConvert, ChannelRules) {
  struct Case { int32_t from; Bytes in; int32_t to; Bytes out; };
  // Pixels are given as bytes in memory, so 16-bit values have their low byte first. In the last
  // case blue 0x10, green 0x20 and red 0x30 shrink to 2, 8 and 6, which pack to 0x3102. One-bit
  // alpha is set from 0x80 up, and kPixelRgb555 output has its top bit set whatever the source
  // held.
  const Case cases[] = {
      {kPixelRgb565, {0xFF, 0xFF}, kPixelBgra32, {255, 255, 255, 255}},
      {kPixelRgb565, {0x00, 0xF8}, kPixelBgra32, {0, 0, 255, 255}},
      {kPixelRgb565, {0xE0, 0x07}, kPixelBgra32, {0, 255, 0, 255}},
      {kPixelArgb1555, {0xFF, 0x7F}, kPixelBgra32, {255, 255, 255, 0}},
      {kPixelArgb1555, {0xFF, 0xFF}, kPixelRgba32, {255, 255, 255, 255}},
      {kPixelBgra32, {0, 0, 0, 0x80}, kPixelArgb1555, {0x00, 0x80}},
      {kPixelBgra32, {0, 0, 0, 0x7F}, kPixelArgb1555, {0x00, 0x00}},
      {kPixelBgr24, {0, 0, 0}, kPixelRgb555, {0x00, 0x80}},
      {kPixelArgb1555, {0x1F, 0x00}, kPixelRgb555, {0x1F, 0x80}},
      {kPixelRgba32, {1, 2, 3, 4}, kPixelBgra32, {3, 2, 1, 4}},
      {kPixelRgb565, {0xFF, 0xFF}, kPixelRgb555, {0xFF, 0xFF}},
      {kPixelBgrx32, {9, 8, 7, 0}, kPixelRgb24, {7, 8, 9}},
      {kPixelBgra32, {0x10, 0x20, 0x30, 0x40}, kPixelRgb565, {0x02, 0x31}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertOne(c.from, c.in, c.to), c.out) << c.from << " -> " << c.to;
  }
}

TEST(PackedRectConvert, RectanglesAndRefusals) {
  LImageBuffer source, destination;
  MakePicture(source, kPixelBgr24, 6, 5);
  destination.Allocate(LImageFormat(kPixelBgra32, 4, 4));
  // Cleared first because a converted 24-bit pixel gets alpha 255: an alpha still 0 then shows
  // that the pixel was not touched.
  std::memset(destination.GetBits(), 0, destination.GetDataSize());
  CountingSink sink;
  // The destination rectangle comes first, then the source; right and bottom edges are exclusive.
  // Destination (1, 1) therefore takes source (2, 0).
  ASSERT_EQ(ConvertImageRect(sink, destination, source, {1, 1, 3, 4}, {2, 0, 4, 3}), 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const uint8_t* d = destination.GetBits() + destination.stride0 * y + x * 4;
      bool inside = x >= 1 && x < 3 && y >= 1 && y < 4;
      if (!inside) {
        EXPECT_EQ(d[3], 0) << x << "," << y;
        continue;
      }
      const uint8_t* s = source.GetBits() + source.stride0 * (y - 1) + (x + 1) * 3;
      EXPECT_EQ(Bytes(d, d + 4), (Bytes{s[0], s[1], s[2], 255})) << x << "," << y;
    }
  }
  // The right and bottom edges of 5 pass the 4x4 destination, and the call is refused, not
  // clipped.
  EXPECT_EQ(ConvertImageRect(sink, destination, source, {3, 3, 5, 5}, {0, 0, 2, 2}), 2);  // outside
  LImageBuffer yuv;
  yuv.Allocate(LImageFormat(kPixelI420, 4, 4));
  // A planar format is no valid destination, even with rectangles that fit.
  EXPECT_EQ(ConvertImageRect(sink, yuv, source, {0, 0, 2, 2}, {0, 0, 2, 2}), 2);
  sink.cancel = true;
  // These rectangles fit both images, so the 1 comes from the cancel flag alone.
  EXPECT_EQ(ConvertImageRect(sink, destination, source, {0, 0, 2, 2}, {0, 0, 2, 2}), 1);
}

}  // namespace
