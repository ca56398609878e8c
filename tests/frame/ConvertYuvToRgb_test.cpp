/*
 * Checks conversion from I420 and YUY2 to packed RGB by filling sources with chosen Y, Cb and Cr
 * values and comparing the pixels that ConvertFrom or a direct converter produces. Two precisions
 * are in play, and the expected values depend on the route: limited white from I420 is 255 in
 * BGR24 but 253 in BGRA32. An expected value therefore cannot be moved from one pair of formats to
 * another. Other tests cover chroma placement, odd sizes, centring, and which fourth bytes or top
 * bits survive.
 */
#include "frame/ConvertYuvToRgb.h"

#include <gtest/gtest.h>

#include <array>

#include "ConversionTestSupport.h"
#include "frame/PixelConversionTable.h"

using namespace conversion_test;

namespace {

using Rgb = std::array<int, 3>;

// An I420 image of one colour.
void MakeI420(LImageBuffer& b, int32_t format, int32_t w, int32_t h, int y, int cb, int cr) {
  Allocate(b, format, w, h);
  LImagePlanes p;
  ASSERT_TRUE(GetImagePlanes(p, b));
  for (int64_t r = 0; r < h; ++r) std::memset(p.Row(0, r), y, static_cast<size_t>(w));
  // Chroma rows and width come from the plane description, since they round up for odd sizes: a 3
  // x 3 picture has 2 x 2 chroma samples.
  for (int64_t r = 0; r < p.chromaRows; ++r) {
    std::memset(p.Row(1, r), cb, static_cast<size_t>(p.chromaWidth));
    std::memset(p.Row(2, r), cr, static_cast<size_t>(p.chromaWidth));
  }
}

// Pixels are stored as B, G, R, and the result is turned round to R, G, B to match the tables of
// cases. It suits both three-byte and four-byte pixels in that order.
Rgb BgrAt(LImageBuffer& b, int x, int y) {
  const uint8_t* p = Pixel(b, x, y);
  return {p[2], p[1], p[0]};
}

// One YUV colour through the table into a packed destination (2 x 2).
Rgb Convert(int32_t sourceFormat, int32_t destinationFormat, int y, int cb, int cr) {
  LImageBuffer source, destination;
  if (sourceFormat == kPixelYuy2) {
    Allocate(source, kPixelYuy2, 2, 2);
    for (int r = 0; r < 2; ++r) {
      // A four-byte group holds Y, Cb, Y, Cr for two pixels, so one group fills a row of this
      // picture.
      uint8_t* g = Pixel(source, 0, r);
      g[0] = g[2] = static_cast<uint8_t>(y);
      g[1] = static_cast<uint8_t>(cb);
      g[3] = static_cast<uint8_t>(cr);
    }
  } else {
    MakeI420(source, sourceFormat, 2, 2, y, cb, cr);
  }
  Allocate(destination, destinationFormat, 2, 2);
  EXPECT_TRUE(destination.ConvertFrom(source));
  if (destinationFormat == kPixelBgr24 || destinationFormat == kPixelBgra32 || destinationFormat == kPixelBgrx32) {
    // The last pixel of the 2 x 2 picture is read, which uses the second luma sample in its row
    // and the shared chroma.
    return BgrAt(destination, 1, 1);
  }
  LImageBuffer bgra;
  Allocate(bgra, kPixelBgra32, 2, 2);
  EXPECT_TRUE(bgra.ConvertFrom(destination));
  return BgrAt(bgra, 1, 1);
}

struct ValueCase {
  int y, cb, cr;
  Rgb rgb;
};

}  // namespace

TEST(YuvToRgb, LimitedRangeTenBit) {
  const ValueCase cases[] = {{16, 128, 128, {0, 0, 0}},      {235, 128, 128, {255, 255, 255}},
                             {81, 90, 240, {254, 0, 0}},     {144, 54, 34, {0, 254, 0}},
                             {41, 240, 110, {0, 0, 255}},    {126, 128, 128, {128, 128, 128}},
                             {0, 128, 128, {0, 0, 0}},       {255, 128, 128, {255, 255, 255}},
                             {255, 255, 255, {255, 125, 255}}, {0, 0, 0, {0, 136, 0}}};  // clamped, never wrapped
  for (const ValueCase& c : cases) {
    // I420 to BGR24 and YUY2 to BGRA32 must give identical colours, so one table of cases serves
    // both.
    EXPECT_EQ(Convert(kPixelI420, kPixelBgr24, c.y, c.cb, c.cr), c.rgb) << c.y << " " << c.cb << " " << c.cr;
    EXPECT_EQ(Convert(kPixelYuy2, kPixelBgra32, c.y, c.cb, c.cr), c.rgb) << c.y << " " << c.cb << " " << c.cr;
  }
}

TEST(YuvToRgb, FullRangeTenBit) {
  const ValueCase cases[] = {{255, 128, 128, {255, 255, 255}}, {0, 128, 128, {0, 0, 0}},
                             {76, 85, 255, {254, 0, 0}},       {150, 44, 21, {0, 255, 1}},
                             {29, 255, 107, {0, 0, 254}}};
  for (const ValueCase& c : cases) {
    EXPECT_EQ(Convert(kPixelI420Full, kPixelBgr24, c.y, c.cb, c.cr), c.rgb) << c.y << " " << c.cb << " " << c.cr;
  }
}

// With five fractional bits, Y 235 gives 37 * 219 + 16 = 8119, and 8119 >> 5 is 253, so limited
// white falls short of 255. Y 255 gives 8859 >> 5 = 276, which is clamped.
TEST(YuvToRgb, FiveBitBgraPaths) {
  const ValueCase limited[] = {{235, 128, 128, {253, 253, 253}},
                               {255, 128, 128, {255, 255, 255}},
                               {126, 128, 128, {127, 127, 127}},
                               {81, 90, 240, {254, 0, 0}},
                               {0, 255, 0, {0, 34, 239}}};  // clamped, never wrapped
  for (const ValueCase& c : limited) {
    EXPECT_EQ(Convert(kPixelI420, kPixelBgra32, c.y, c.cb, c.cr), c.rgb) << c.y << " " << c.cb << " " << c.cr;
    EXPECT_EQ(Convert(kPixelI420, kPixelBgrx32, c.y, c.cb, c.cr), c.rgb) << c.y << " " << c.cb << " " << c.cr;
  }
  // The same input gives red 254 on the ten-bit path to BGR24 and 255 here.
  EXPECT_EQ(Convert(kPixelI420Full, kPixelBgra32, 76, 85, 255), (Rgb{255, 0, 0}));
  EXPECT_EQ(Convert(kPixelI420Full, kPixelBgra32, 150, 44, 21), (Rgb{0, 255, 0}));
}

TEST(YuvToRgb, SixteenBitDestinationsKeepOrSetTheTopBit) {
  LImageBuffer source;
  MakeI420(source, kPixelI420, 2, 1, 235, 128, 128);
  LImageBuffer rgb555, argb, rgbx;
  Allocate(rgb555, kPixelRgb555, 2, 1);
  Allocate(argb, kPixelArgb1555, 2, 1);
  Allocate(rgbx, kPixelRgbx32, 2, 1);
  // The first pixel starts with its top bit set and the second with it clear, so white must read
  // 0xFFFF and then 0x7FFF. ARGB1555 starts at zero instead, which shows that its alpha bit is
  // written, and the 0x33 in RGBX32 shows that its fourth byte is not.
  const uint8_t marks[4] = {0, 0x80, 0, 0x00};
  std::memcpy(Pixel(rgb555, 0, 0), marks, 4);
  std::memset(Pixel(argb, 0, 0), 0, 4);
  std::memset(Pixel(rgbx, 0, 0), 0x33, 8);
  ASSERT_TRUE(rgb555.ConvertFrom(source));
  ASSERT_TRUE(argb.ConvertFrom(source));
  ASSERT_TRUE(rgbx.ConvertFrom(source));
  const uint8_t* a = Pixel(rgb555, 0, 0);
  EXPECT_EQ(a[0] | a[1] << 8, 0xFFFF);
  EXPECT_EQ(a[2] | a[3] << 8, 0x7FFF);
  const uint8_t* b = Pixel(argb, 0, 0);
  EXPECT_EQ(b[2] | b[3] << 8, 0xFFFF);
  const uint8_t* c = Pixel(rgbx, 0, 0);
  EXPECT_EQ((std::vector<int>{c[0], c[1], c[2], c[3], c[7]}), (std::vector<int>{255, 255, 255, 0x33, 0x33}));
}

TEST(YuvToRgb, Yuy2OddWidthReadsOnlyTheFirstYOfTheLastGroup) {
  LImageBuffer source, a, b;
  Allocate(source, kPixelYuy2, 3, 1);
  uint8_t* g = Pixel(source, 0, 0);
  const uint8_t bytes[8] = {100, 90, 110, 200, 120, 80, 0, 160};
  std::memcpy(g, bytes, 8);
  Allocate(a, kPixelBgr24, 3, 1);
  ASSERT_TRUE(a.ConvertFrom(source));
  g[6] = 255;  // the second Y of the last group lies outside the picture
  Allocate(b, kPixelBgr24, 3, 1);
  ASSERT_TRUE(b.ConvertFrom(source));
  EXPECT_EQ(PictureBytes(a), PictureBytes(b));
  // The last pixel has a luma of 120 and must not be black, which tells this full-length row from
  // the tight one below.
  EXPECT_NE(BgrAt(a, 2, 0), (Rgb{0, 0, 0}));

  // A row too tight to hold the last group gives that pixel black.
  std::vector<uint8_t> tight = {100, 90, 110, 200, 120, 80};
  LImageBuffer wrapped, out, out565;
  // Six bytes end after the second group's Y and Cb. Its Cr is missing, so the third pixel's
  // colour cannot be computed.
  WrapTightYuy2(wrapped, tight, 3, 1);
  Allocate(out, kPixelBgra32, 3, 1);
  ASSERT_TRUE(out.ConvertFrom(wrapped));
  const uint8_t* p = Pixel(out, 2, 0);
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 0, 0, 255}));
  // Only the incomplete group is affected; the pixels of the first group come out as they do from
  // a full-length row.
  EXPECT_EQ(BgrAt(out, 1, 0), BgrAt(a, 1, 0));
  Allocate(out565, kPixelRgb555, 3, 1);
  ASSERT_TRUE(out565.ConvertFrom(wrapped));
  const uint8_t* q = Pixel(out565, 2, 0);
  // Black in RGB555 is expected here with its top bit set.
  EXPECT_EQ(q[0] | q[1] << 8, 0x8000);
}

TEST(YuvToRgb, OddI420PicturesUseTheChromaOfTheirBlock) {
  // 3 x 3 with four different chroma samples: each pixel takes sample (x / 2, y / 2).
  LImageBuffer source, out;
  MakeI420(source, kPixelI420, 3, 3, 126, 128, 128);
  LImagePlanes p;
  ASSERT_TRUE(GetImagePlanes(p, source));
  p.Row(2, 0)[1] = 240;  // red at (1, 0)
  p.Row(2, 1)[0] = 16;   // cyan-ish at (0, 1)
  p.Row(1, 1)[1] = 240;  // blue at (1, 1)
  Allocate(out, kPixelBgr24, 3, 3);
  ASSERT_TRUE(out.ConvertFrom(source));
  const Rgb grey = BgrAt(out, 0, 0);
  // Pixel (1, 1) is the last one in the first block, 1 / 2 being 0, so it must still be grey
  // although its right and lower neighbours use other samples.
  EXPECT_EQ(BgrAt(out, 1, 1), grey);
  EXPECT_GT(BgrAt(out, 2, 0)[0], 200);
  EXPECT_GT(BgrAt(out, 2, 1)[0], 200);
  EXPECT_LT(BgrAt(out, 0, 2)[0], 50);
  EXPECT_LT(BgrAt(out, 1, 2)[0], 50);
  EXPECT_GT(BgrAt(out, 2, 2)[2], 200);
  // Cb has no part in red, so raising it changes blue and leaves red equal to that of the grey
  // pixel.
  EXPECT_EQ(BgrAt(out, 2, 2)[0], grey[0]);
}

TEST(YuvToRgb, CentredEntriesPlaceThePictureInTheMiddle) {
  for (bool full : {false, true}) {
    LImageBuffer source, destination;
    MakeI420(source, full ? kPixelI420Full : kPixelI420, 2, 2, full ? 255 : 235, 128, 128);
    Allocate(destination, kPixelBgra32, 6, 4);
    // The 7s mark pixels that must stay untouched. The single memset counts on rows following each
    // other without padding, as do the similar fills below.
    std::memset(Pixel(destination, 0, 0), 7, 6 * 4 * 4);
    ASSERT_TRUE(full ? ConvertI420FullToBgra32(destination, source) : ConvertI420LimitedToBgra32(destination, source));
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        // The margins are halved: (6 - 2) / 2 = 2 columns on the left and (4 - 2) / 2 = 1 row on
        // top, so the picture covers columns 2 to 3 and rows 1 to 2.
        bool inside = x >= 2 && x <= 3 && y >= 1 && y <= 2;
        EXPECT_EQ(Pixel(destination, x, y)[3], inside ? 255 : 7) << x << "," << y;
        EXPECT_EQ(Pixel(destination, x, y)[0], inside ? (full ? 255 : 253) : 7) << x << "," << y;
      }
    }
    LImageBuffer small;
    // One column cannot hold a picture two pixels wide, so the call must fail and leave all 16
    // bytes as they were.
    Allocate(small, kPixelBgra32, 1, 4);
    std::memset(Pixel(small, 0, 0), 7, 16);
    EXPECT_FALSE(full ? ConvertI420FullToBgra32(small, source) : ConvertI420LimitedToBgra32(small, source));
    EXPECT_EQ(PictureBytes(small), std::vector<uint8_t>(16, 7));
  }
}

TEST(YuvToRgb, BgrxBlocksWriteTheFourthByteOnlyInWholeBlocks) {
  LImageBuffer source, destination;
  MakeI420(source, kPixelI420, 13, 3, 100, 128, 128);
  Allocate(destination, kPixelBgrx32, 13, 3);
  std::memset(Pixel(destination, 0, 0), 9, 13 * 3 * 4);
  ASSERT_TRUE(destination.ConvertFrom(source));
  for (int y = 0; y < 3; ++y) {
    // Whole blocks are 8 pixels wide and 2 rows high. In a 13 x 3 picture that is one block;
    // columns 8 to 12 and the third row are handled pixel by pixel and keep their fourth byte at
    // 9.
    for (int x = 0; x < 13; ++x) EXPECT_EQ(Pixel(destination, x, y)[3], y < 2 && x < 8 ? 255 : 9) << x << "," << y;
  }
}

// The kernel of 8 pixels and the scalar formula for the rest of a row agree
// with the formula applied to every pixel.
TEST(YuvToRgb, Width13MatchesTheFormulaEverywhere) {
  LImageBuffer source, destination;
  Allocate(source, kPixelI420, 13, 4);
  // Random samples include values outside the limited range, so clamping at both ends is likely to
  // be exercised along with the arithmetic.
  FillRandom(source, 13);
  Allocate(destination, kPixelBgra32, 13, 4);
  ASSERT_TRUE(destination.ConvertFrom(source));
  LImagePlanes p;
  ASSERT_TRUE(GetImagePlanes(p, source));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 13; ++x) {
      int yy = p.Row(0, y)[x], u = p.Row(1, y / 2)[x / 2] - 128, v = p.Row(2, y / 2)[x / 2] - 128;
      auto clamp = [](int c) { return c < 0 ? 0 : c > 255 ? 255 : c; };
      // The 16 added at the end is half of 32 and rounds the later shift by 5. Intermediate values
      // can be negative, for example -49 >> 5 is -2, so the clamp has to come after the shift.
      int yt = 37 * (yy - 16) + 16;
      Rgb expected = {clamp((yt + 51 * v) >> 5), clamp((yt - 13 * u - 26 * v) >> 5), clamp((yt + 65 * u) >> 5)};
      EXPECT_EQ(BgrAt(destination, x, y), expected) << x << "," << y;
    }
  }
}

// An index is the value plus 1024, so the entries cover -1024 to 1279. The checks take both ends,
// each side of zero, a value that passes through unchanged and the top of the byte range.
TEST(YuvClampTable, ClampsEveryIndex) {
  EXPECT_EQ(YuvClampTable[0], 0);
  EXPECT_EQ(YuvClampTable[1023], 0);
  EXPECT_EQ(YuvClampTable[1024], 0);
  EXPECT_EQ(YuvClampTable[1024 + 200], 200);
  EXPECT_EQ(YuvClampTable[1024 + 255], 255);
  EXPECT_EQ(YuvClampTable[2303], 255);
}
