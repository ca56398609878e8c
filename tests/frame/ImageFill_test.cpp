// Fills and clears: the stored bytes per format, the BT.601 integers of the
// YUV fills, and cancelling a tall fill.
#include <gtest/gtest.h>

#include <vector>

#include "ImageTestSupport.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/YuvFill.h"

namespace {

// Counts the cancel tests and answers yes from the given one on (0: never).
class CountingSink : public LSilentProgressSink {
 public:
  // A cancelAt of 0 matches no call, because the count is already 1 when the first comparison is
  // made.
  explicit CountingSink(int cancelAt = 0) : cancelAt_(cancelAt) {}
  // The counter is raised before the comparison, so calls are numbered from 1 and the call whose
  // number equals cancelAt answers true.
  bool IsCancelled() override { return ++asked == cancelAt_; }
  int asked = 0;

 private:
  int cancelAt_;
};

TEST(ImageFill, PackedFormatsStoreTheColourInTheirLayout) {
  const uint8_t colour[4] = {0x10, 0x80, 0xF0, 0x40};  // B, G, R, A
  // The 16-bit rows list the low byte first. For RGB565, R 0xF0 >> 3 = 30, G 0x80 >> 2 = 32 and B
  // 0x10 >> 3 = 2 give 0xF402, stored as 02 F4. ARGB1555 keeps five bits of green, 16, which gives
  // 0x7A02.
  struct Case {
    int32_t format;
    std::vector<uint8_t> pixel;
  } cases[] = {
      {kPixelBgra32, {0x10, 0x80, 0xF0, 0x40}},
      {kPixelBgr24, {0x10, 0x80, 0xF0}},
      {kPixelRgba32, {0xF0, 0x80, 0x10, 0x40}},
      {kPixelRgb24, {0xF0, 0x80, 0x10}},
      {kPixelBgrx32, {0x10, 0x80, 0xF0, 0xFF}},
      {kPixelRgbx32, {0xF0, 0x80, 0x10, 0xFF}},
      {kPixelRgb565, {0x02, 0xF4}},    // R 30 << 11 | G 32 << 5 | B 2
      {kPixelArgb1555, {0x02, 0x7A}},  // alpha below 128: bit 15 clear
      {kPixelIndexed8, {0x10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    LImageBuffer b;
    b.Allocate(MakeFormat(c.format, 3, 3));
    ASSERT_EQ(b.FillColor(colour), 0);
    // Rows are reached through stride0 because they can be padded: three 24-bit pixels take 9
    // bytes, but the row takes 12.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        for (size_t i = 0; i < c.pixel.size(); ++i)
          EXPECT_EQ(b.GetBits()[y * b.stride0 + x * c.pixel.size() + i], c.pixel[i]) << x << "," << y;
  }
}

TEST(ImageFill, OpaqueBlackZeroesFormatsWithoutAlphaAndKeepsAlphaElsewhere) {
  LImageBuffer bgrx, bgra;
  bgrx.Allocate(MakeFormat(kPixelBgrx32, 2, 2));
  bgra.Allocate(MakeFormat(kPixelBgra32, 2, 2));
  ASSERT_EQ(bgrx.FillOpaqueBlack(), 0);
  ASSERT_EQ(bgra.FillOpaqueBlack(), 0);
  // In BGRX the unused fourth byte must be 0 as well, unlike FillColor, which stores 255 there. In
  // BGRA every fourth byte is alpha and stays 255.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bgrx.GetBits()[i], 0) << i;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bgra.GetBits()[i], i % 4 == 3 ? 255 : 0) << i;
}

// Holds one colour with its expected Y, U and V in both ranges. Pure red in full range has Y =
// 0.299 * 255, about 76, while limited range squeezes luma into 16 to 235.
struct YuvCase {
  uint8_t b, g, r;
  uint8_t y, u, v;        // limited range
  uint8_t fy, fu, fv;     // full range
};

// Colours are listed as B, G, R, so {0, 0, 255} is red. Black and white carry no colour and have
// both chroma values at the neutral 128.
const YuvCase kYuvCases[] = {
    {0, 0, 0, 16, 128, 128, 0, 128, 128},
    {255, 255, 255, 235, 128, 128, 255, 128, 128},
    {0, 0, 255, 81, 90, 240, 76, 85, 255},
    {255, 0, 0, 41, 240, 110, 29, 255, 107},
    {255, 0, 255, 106, 202, 222, 105, 212, 235},
};

TEST(ImageFill, YuvFillsGiveTheBt601Integers) {
  for (const YuvCase& c : kYuvCases) {
    SCOPED_TRACE(testing::Message() << int(c.b) << "," << int(c.g) << "," << int(c.r));
    const uint8_t colour[4] = {c.b, c.g, c.r, 255};
    LImageBuffer i420, full, nv12, yuy2;
    // Odd sides make the chroma planes round up: 5 x 3 pixels need 3 x 2 chroma samples, and a
    // fill that rounded down would miss the last column and row.
    i420.Allocate(MakeFormat(kPixelI420, 5, 3));
    full.Allocate(MakeFormat(kPixelI420Full, 5, 3));
    nv12.Allocate(MakeFormat(kPixelNv12, 5, 3));
    yuy2.Allocate(MakeFormat(kPixelYuy2, 5, 2));
    ASSERT_EQ(i420.FillColor(colour), 0);
    ASSERT_EQ(full.FillColor(colour), 0);
    ASSERT_EQ(nv12.FillColor(colour), 0);
    ASSERT_EQ(yuy2.FillColor(colour), 0);
    // Index 14 is 2 * 5 + 4, the last luma sample of the 5 x 3 picture. Index 5 below is likewise
    // the last of the 3 x 2 chroma samples.
    EXPECT_EQ(i420.GetBits()[14], c.y);
    EXPECT_EQ(i420.GetPlane1Bits()[5], c.u);
    EXPECT_EQ(i420.GetPlane2Bits()[5], c.v);
    EXPECT_EQ(full.GetBits()[0], c.fy);
    EXPECT_EQ(full.GetPlane1Bits()[0], c.fu);
    EXPECT_EQ(full.GetPlane2Bits()[0], c.fv);
    EXPECT_EQ(nv12.GetBits()[14], c.y);
    // NV12 interleaves U and V in rows of 6 bytes, so bytes 10 and 11 are the third pair of the
    // second row, the last one.
    EXPECT_EQ(nv12.GetPlane1Bits()[10], c.u);
    EXPECT_EQ(nv12.GetPlane1Bits()[11], c.v);
    // YUY2 stores two pixels in four bytes as Y U Y V. Bytes 4 to 7 of the second row are
    // therefore its second pair of pixels.
    const uint8_t* row = yuy2.GetBits() + yuy2.stride0;
    EXPECT_EQ(row[4], c.y);
    EXPECT_EQ(row[5], c.u);
    EXPECT_EQ(row[6], c.y);
    EXPECT_EQ(row[7], c.v);
  }
}

TEST(ImageFill, ClearMakesYuvBlackAndEverythingElseZero) {
  LImageBuffer i420, full, bgra;
  i420.Allocate(MakeFormat(kPixelI420, 4, 2));
  full.Allocate(MakeFormat(kPixelI420Full, 4, 2));
  bgra.Allocate(MakeFormat(kPixelBgra32, 4, 2));
  const uint8_t white[4] = {255, 255, 255, 255};
  // The buffer is made white first, so the zeros checked at the end, alpha included, must come
  // from Clear.
  bgra.FillColor(white);
  i420.Clear();
  full.Clear();
  bgra.Clear();
  // Black is luma 16 in limited range and 0 in full range, with chroma 128 in both; zeroing the
  // chroma bytes would give a green tint.
  EXPECT_EQ(i420.GetBits()[0], 16);
  EXPECT_EQ(i420.GetPlane2Bits()[1], 128);
  EXPECT_EQ(full.GetBits()[7], 0);
  EXPECT_EQ(full.GetPlane1Bits()[0], 128);
  for (uint64_t i = 0; i < bgra.GetDataSize(); ++i) EXPECT_EQ(bgra.GetBits()[i], 0);
}

TEST(ImageFill, TallFillAsksEveryHundredthOfTheRowsAndStopsOnCancel) {
  const uint8_t colour[4] = {1, 2, 3, 4};
  LImageBuffer b;
  b.Allocate(MakeFormat(kPixelBgra32, 1, 100000));
  CountingSink sink;
  EXPECT_EQ(b.Fill(sink, colour), 0);
  EXPECT_EQ(sink.asked, 100);  // every 1000 rows
  EXPECT_EQ(b.GetBits()[99999 * 4 + 2], 3);

  LImageBuffer c;
  c.Allocate(MakeFormat(kPixelBgra32, 1, 100000));
  // Rows the cancelled fill does not reach must hold a known value, or the check for 0 on row 2999
  // would prove nothing.
  c.Clear();
  CountingSink cancelling(3);
  // The third question comes after rows 0 to 2998 are filled and before row 2999, and the fill
  // then returns 1. A finished fill returns 0 and a refused one 2.
  EXPECT_EQ(c.Fill(cancelling, colour), 1);
  EXPECT_EQ(c.GetBits()[2998 * 4], 1);  // rows done before the cancel stay filled
  EXPECT_EQ(c.GetBits()[2999 * 4], 0);

  LImageBuffer small;
  small.Allocate(MakeFormat(kPixelBgra32, 1, 499));
  CountingSink never;
  EXPECT_EQ(small.Fill(never, colour), 0);
  EXPECT_EQ(never.asked, 0);  // below 500 rows the sink is never asked
}

TEST(ImageFill, InvalidBuffersAreNotFilled) {
  const uint8_t colour[4] = {1, 2, 3, 4};
  LImageBuffer none;
  EXPECT_EQ(none.FillColor(colour), 2);
  LImageBuffer bgra;
  bgra.Allocate(MakeFormat(kPixelBgra32, 2, 2));
  LSilentProgressSink sink;
  // The buffer is valid, but BGRA has no YUV planes, so both YUV fills refuse it with 2, the code
  // that an empty buffer gets above.
  EXPECT_EQ(FillYuvLimitedRange(sink, colour, bgra), 2);
  EXPECT_EQ(FillYuvFullRange(sink, colour, bgra), 2);
}

}  // namespace
