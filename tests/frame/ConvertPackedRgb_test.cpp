/*
 * Checks conversions between packed RGB formats by writing known bytes into a source, converting
 * it and comparing the picture bytes or 16-bit values that come out. Small helpers build one-row
 * images and run them through ConvertFrom, so the fixed-value tests read as lists of inputs and
 * results. Further tests cover bits that a destination must keep. The last one calls the table's
 * row converters directly, with processor flags off, and compares whole rows with single pixels.
 */
#include "frame/ConvertPackedRgb.h"

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "frame/PixelConversionTable.h"

using namespace conversion_test;

namespace {

// Converts one row of 16-bit source values to the destination format.
std::vector<uint8_t> From16Bit(int32_t sourceFormat, const std::vector<uint16_t>& values, int32_t destinationFormat) {
  int32_t w = static_cast<int32_t>(values.size());
  LImageBuffer source, destination;
  Allocate(source, sourceFormat, w, 1);
  Allocate(destination, destinationFormat, w, 1);
  uint8_t* p = Pixel(source, 0, 0);
  for (int32_t x = 0; x < w; ++x) {
    // Values are stored low byte first, so 0xF800 becomes the bytes 00 F8; Values16 reads them
    // back in the same order.
    p[2 * x] = static_cast<uint8_t>(values[x]);
    p[2 * x + 1] = static_cast<uint8_t>(values[x] >> 8);
  }
  EXPECT_TRUE(destination.ConvertFrom(source));
  return PictureBytes(destination);
}

std::vector<uint16_t> Values16(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> out;
  // Testing i + 1 against the size keeps an empty vector from wrapping around, as size() - 1
  // would, and ignores an odd last byte.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
  return out;
}

// The input must hold whole four-byte pixels: the width is rounded down, but the copy takes all
// the bytes given.
std::vector<uint8_t> FromBgra(const std::vector<uint8_t>& bgra, int32_t destinationFormat) {
  int32_t w = static_cast<int32_t>(bgra.size() / 4);
  LImageBuffer source, destination;
  Allocate(source, kPixelBgra32, w, 1);
  Allocate(destination, destinationFormat, w, 1);
  std::memcpy(Pixel(source, 0, 0), bgra.data(), bgra.size());
  EXPECT_TRUE(destination.ConvertFrom(source));
  return PictureBytes(destination);
}

}  // namespace

TEST(PackedRgb, SixteenBitValuesWidenByBitReplication) {
  EXPECT_EQ(From16Bit(kPixelRgb565, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000}, kPixelBgra32),
            (std::vector<uint8_t>{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}));
  // ARGB1555 keeps the colour of a transparent pixel; its alpha follows bit 15.
  EXPECT_EQ(From16Bit(kPixelArgb1555, {0x7FFF, 0x8000}, kPixelBgra32),
            (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 0, 255}));
  // RGB555 ignores its top bit: always opaque.
  EXPECT_EQ(From16Bit(kPixelRgb555, {0x7FFF, 0x0000}, kPixelRgba32),
            (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 255}));
  // Green between five and six bits: 6 -> 5 shifts right by one, 5 -> 6 is (g << 1) | (g >> 4).
  EXPECT_EQ(Values16(From16Bit(kPixelRgb565, {0x07E0, 0x0020, 0xF81F}, kPixelArgb1555)),
            (std::vector<uint16_t>{0x83E0, 0x8000, 0xFC1F}));
  // Traced for 0x0200: its five green bits are 16, (16 << 1) | (16 >> 4) is 33, and 33 << 5 is
  // 0x0420.
  EXPECT_EQ(Values16(From16Bit(kPixelArgb1555, {0x03E0, 0x0200, 0x0020}, kPixelRgb565)),
            (std::vector<uint16_t>{0x07E0, 0x0420, 0x0040}));
}

// Alpha 127 gives a clear bit and 128 a set one, while white with alpha 0 keeps its colour as
// 0x7FFF. In the RGB565 case, blue 7 and green 3 vanish, whereas blue 8 and green 4 each leave a
// one: 1 << 5 | 1 is 0x0021.
TEST(PackedRgb, Argb1555AlphaBitFollowsTheTopBitOfAlpha) {
  std::vector<uint16_t> v = Values16(FromBgra({0, 0, 0, 127, 0, 0, 0, 128, 255, 255, 255, 0}, kPixelArgb1555));
  EXPECT_EQ(v, (std::vector<uint16_t>{0x0000, 0x8000, 0x7FFF}));
  // Narrowing keeps the top bits, no rounding.
  EXPECT_EQ(Values16(FromBgra({7, 3, 255, 255, 8, 4, 0, 255}, kPixelRgb565)), (std::vector<uint16_t>{0xF800, 0x0021}));
}

TEST(PackedRgb, Rgb555AndArgb1555ExchangeEveryValueUnchanged) {
  std::vector<uint16_t> all(65536);
  // The counter is wider than the values because a 16-bit one would wrap to 0 and never reach
  // 65536.
  for (uint32_t i = 0; i < 65536; ++i) all[i] = static_cast<uint16_t>(i);
  std::vector<uint8_t> there = From16Bit(kPixelRgb555, all, kPixelArgb1555);
  EXPECT_EQ(Values16(there), all);
  // The values from 0x8000 up make this cover the top bit too: between these two formats it
  // travels with the colour, whereas a BGRA32 source leaves RGB555's top bit alone.
  EXPECT_EQ(Values16(From16Bit(kPixelArgb1555, Values16(there), kPixelRgb555)), all);
}

TEST(PackedRgb, Rgb555TopBitAndBgrxFourthByteAreLeftAsTheyWere) {
  LImageBuffer source;
  Allocate(source, kPixelBgra32, 4, 1);
  FillRandom(source, 5);
  LImageBuffer rgb555, bgrx;
  Allocate(rgb555, kPixelRgb555, 4, 1);
  Allocate(bgrx, kPixelBgrx32, 4, 1);
  // The high byte of each pixel comes second, so the top bits start as set, clear, set, set.
  // Having both states catches a converter that forces the bit either way.
  const uint8_t marks[8] = {0, 0x80, 0, 0x00, 0, 0x80, 0, 0x80};
  std::memcpy(Pixel(rgb555, 0, 0), marks, 8);
  std::memset(Pixel(bgrx, 0, 0), 0x5A, 16);
  ASSERT_TRUE(rgb555.ConvertFrom(source));
  ASSERT_TRUE(bgrx.ConvertFrom(source));
  const uint8_t* a = Pixel(rgb555, 0, 0);
  const uint8_t* b = Pixel(bgrx, 0, 0);
  const uint8_t* s = Pixel(source, 0, 0);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(a[2 * x + 1] & 0x80, marks[2 * x + 1]) << x;
    EXPECT_EQ(b[4 * x + 3], 0x5A) << x;
    // Without a check on colour, a conversion that wrote nothing would pass the two checks above.
    EXPECT_EQ(b[4 * x], s[4 * x]) << x;
  }
}

// Rows convert in groups of eight and a remainder; every pixel of a row
// must come out as it does when converted alone.
TEST(PackedRgb, EveryWidthConvertsEachPixelByTheSameRule) {
  const LCpuFeatures none = NoSimd();
  ScopedCpuFeatures plain(none);  // the row converters themselves, not the swizzles
  // The loops treat format codes as consecutive integers from BGRA32 to BGRX32; pairs with no
  // table entry are skipped.
  for (int s = kPixelBgra32; s <= kPixelBgrx32; ++s) {
    for (int d = kPixelBgra32; d <= kPixelBgrx32; ++d) {
      PixelConverter entry = FindPixelConverter(s, d);
      if (s == d || !entry || s == kPixelOpaque32 || d == kPixelOpaque32) continue;
      // Widths 1 to 7 are all remainder, while 9 and 15 are one group of eight followed by 1 and 7
      // pixels.
      for (int w : {1, 2, 3, 4, 5, 6, 7, 9, 15}) {
        LImageBuffer source, row;
        Allocate(source, s, w, 1);
        FillRandom(source, static_cast<uint32_t>(w));
        Allocate(row, d, w, 1);
        // Noise in the destination makes the bits that a format keeps visible in the comparison.
        FillRandom(row, 99);
        ASSERT_TRUE(entry(row, source));
        int sb = BytesPerPixel(s), db = BytesPerPixel(d);
        for (int x = 0; x < w; ++x) {
          LImageBuffer one, out;
          Allocate(one, s, 1, 1);
          Allocate(out, d, 1, 1);
          std::memcpy(Pixel(one, 0, 0), Pixel(source, x, 0), sb);
          // Bits a destination keeps come from the row's destination pixel.
          std::memcpy(Pixel(out, 0, 0), Pixel(row, x, 0), db);
          ASSERT_TRUE(entry(out, one));
          ASSERT_EQ(0, std::memcmp(Pixel(out, 0, 0), Pixel(row, x, 0), db))
              << "source " << s << " destination " << d << " width " << w << " pixel " << x;
        }
      }
    }
  }
}
