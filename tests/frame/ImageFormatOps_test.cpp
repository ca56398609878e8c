// The layout rules and measures of LImageFormat, the pixel aspect operations,
// display aspects and the bitmap headers built from a description.
#include <gtest/gtest.h>

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "frame/DibHeaders.h"
#include "frame/DisplayAspect.h"
#include "frame/ImageFormat.h"

namespace {

// Expected layout of one format and size: bytes per row of the three planes, then chroma widths
// and heights, then the two total sizes. For I420 at 5 x 3 the total is 5 * 3 + 2 * (3 * 2) = 27.
// For NV12 the image size counts 4 luma rows, 5 * 4 + 6 * 2 = 32, and the packed size 3, which
// gives 27. A side of 0 makes all of them zero.
struct PlaneCase {
  const char* name;
  int32_t format, width, height;
  uint64_t row0, row1, row2;
  int32_t p1w, p2w, p1h, p2h;
  uint64_t imageSize, packedSize;
};

const PlaneCase kPlanes[] = {
    {"I420 5x3", kPixelI420, 5, 3, 5, 3, 3, 3, 3, 2, 2, 27, 27},
    {"I420 full 5x3", kPixelI420Full, 5, 3, 5, 3, 3, 3, 3, 2, 2, 27, 27},
    // NV12 luma rows round up to even in the image size, not in the packed one.
    {"NV12 5x3", kPixelNv12, 5, 3, 5, 6, 0, 3, 0, 2, 0, 32, 27},
    {"NV12 5x0", kPixelNv12, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"I420 0x3", kPixelI420, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"BGR24 3x2", kPixelBgr24, 3, 2, 12, 0, 0, 0, 0, 0, 0, 24, 24},
    {"RGB565 3x2", kPixelRgb565, 3, 2, 8, 0, 0, 0, 0, 0, 0, 16, 16},
};

TEST(ImageFormatLayout, PlaneRulesAndSizes) {
  for (const PlaneCase& c : kPlanes) {
    SCOPED_TRACE(c.name);
    LImageFormat f(c.format, c.width, c.height);
    EXPECT_EQ(f.aspectNum, 1);
    EXPECT_EQ(f.aspectDen, 1);
    EXPECT_EQ(f.rowBytes0, c.row0);
    EXPECT_EQ(f.rowBytes1, c.row1);
    EXPECT_EQ(f.rowBytes2, c.row2);
    // For NV12 the chroma width counts U and V pairs, so a width of 3 goes with a row of 6 bytes.
    EXPECT_EQ(f.plane1Width, c.p1w);
    EXPECT_EQ(f.plane2Width, c.p2w);
    EXPECT_EQ(f.plane1Height, c.p1h);
    EXPECT_EQ(f.plane2Height, c.p2h);
    EXPECT_EQ(f.GetImageSize(), c.imageSize);
    EXPECT_EQ(f.GetPackedSize(), c.packedSize);
  }
}

TEST(ImageFormatLayout, PlaneComputationLeavesPackedRowBytesAlone) {
  LImageFormat f(kPixelI420, 6, 4);
  // Assigning the field directly leaves the chroma values of I420 in place, so the test can see
  // which of them each layout call replaces.
  f.format = kPixelBgra32;
  f.rowBytes0 = 100;
  // For a packed format this call clears the chroma fields but keeps the caller's rowBytes0 of
  // 100. UpdateLayout below recomputes that too, as 6 * 4 = 24.
  f.ComputePlaneLayout();
  EXPECT_EQ(f.rowBytes0, 100u);
  EXPECT_EQ(f.rowBytes1, 0u);
  EXPECT_EQ(f.plane1Height, 0);
  f.UpdateLayout();
  EXPECT_EQ(f.rowBytes0, 24u);

  // Set keeps aspect and resolution.
  f.aspectNum = 16;
  f.aspectDen = 15;
  f.xPelsPerMeter = 2835;
  f.Set(kPixelNv12, 5, 3);
  EXPECT_EQ(f.aspectNum, 16);
  EXPECT_EQ(f.xPelsPerMeter, 2835);
  EXPECT_EQ(f.rowBytes1, 6u);
  EXPECT_TRUE(f.IsEqual(f));
  LImageFormat g = f;
  // Equality also covers the derived plane fields, so two descriptions with the same format and
  // size can still differ.
  g.plane2Height = 1;
  EXPECT_FALSE(f.IsEqual(g));
}

TEST(ImageFormatAspect, SetPixelAspectReducesAndIgnoresNoDenominator) {
  LImageFormat f(kPixelBgra32, 4, 4);
  f.SetPixelAspect({16, 12});
  EXPECT_EQ(f.aspectNum, 4);
  EXPECT_EQ(f.aspectDen, 3);
  // A zero or negative denominator is ignored, and the 4:3 reduced from 16:12 stays in force.
  f.SetPixelAspect({5, 0});
  f.SetPixelAspect({5, -2});
  EXPECT_EQ(f.aspectNum, 4);
  EXPECT_EQ(f.aspectDen, 3);
}

TEST(ImageFormatAspect, MakeSquarePixels) {
  // Pixels wider than tall stretch the width, 720 * 16 / 15 = 768. Narrower ones stretch the
  // height instead, 576 * 16 / 15 = 614.4, cut to 614.
  struct Case {
    int32_t num, den, width, height, squareWidth, squareHeight;
  } cases[] = {
      {16, 15, 720, 576, 768, 576},
      {15, 16, 720, 576, 720, 614},
      {1, 1, 720, 576, 720, 576},
      {0, 3, 720, 576, 720, 576},  // no aspect: only the ratio becomes 1:1
      {-4, 3, 720, 576, 720, 576},
      // Computed in 64 bits and stopped at the largest side.
      {100000, 1, 100000, 10, kMaxSquarePixelSide, 10},
      {1, 100000, 10, 100000, 10, kMaxSquarePixelSide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.num << ":" << c.den);
    LImageFormat f(kPixelBgra32, c.width, c.height);
    f.aspectNum = c.num;
    f.aspectDen = c.den;
    f.MakeSquarePixels();
    EXPECT_EQ(f.width, c.squareWidth);
    EXPECT_EQ(f.height, c.squareHeight);
    EXPECT_EQ(f.aspectNum, 1);
    EXPECT_EQ(f.aspectDen, 1);
  }
}

TEST(DisplayAspect, RatiosAndSampleAspects) {
  LImageFormat ntsc(kPixelI420, 720, 480);
  // The display ratio takes in the pixel shape: 720 * 32 to 480 * 27 is 23040 to 12960, which
  // reduces to 16:9.
  ntsc.SetPixelAspect({32, 27});
  LRational d = ntsc.GetDisplayAspectRatio();
  EXPECT_EQ(d.numerator, 16);
  EXPECT_EQ(d.denominator, 9);
  LImageFormat empty(kPixelI420, 0, 480);
  d = empty.GetDisplayAspectRatio();
  EXPECT_EQ(d.numerator, 0);
  EXPECT_EQ(d.denominator, 0);

  LImageFormat hd(kPixelBgra32, 1920, 1080);
  EXPECT_TRUE(HaveSameDisplayAspect(ntsc, hd));
  EXPECT_FALSE(HaveSameDisplayAspect(ntsc, LImageFormat(kPixelBgra32, 640, 480)));
  EXPECT_FALSE(HaveSameDisplayAspect(ntsc, empty));
  // Two pictures without an area both have the ratio 0/0 and count as equal, while one of them
  // never matches a real picture.
  EXPECT_TRUE(HaveSameDisplayAspect(empty, LImageFormat(kPixelBgra32, 5, 0)));

  struct Case {
    LRational display;
    int32_t width, height;
    int32_t num, den;
  } cases[] = {
      {{16, 9}, 720, 480, 32, 27},
      {{4, 3}, 640, 480, 1, 1},
      {{0, 1}, 720, 480, 1, 1},
      {{1000, 999}, 720, 480, 1, 1},  // 2000/2997: terms past 255
      {{16, 9}, 0, 480, 1, 1},        // no width: no pixel shape
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.display.numerator << "/" << c.display.denominator);
    // The pixel shape is the display ratio times height over width: 16 * 480 to 9 * 720 reduces to
    // 32:27. Where no usable ratio comes out, the answer is 1:1.
    LRational r = SampleAspectFromDisplayAspect(c.display, c.width, c.height);
    EXPECT_EQ(r.numerator, c.num);
    EXPECT_EQ(r.denominator, c.den);
  }
}

TEST(DibHeaders, InfoHeaderOfPackedFormats) {
  // YUV formats, packed or planar, get no header, so callers must be ready for null.
  EXPECT_EQ(CreateBitmapInfoHeader(LImageFormat(kPixelYuy2, 4, 4)), nullptr);
  EXPECT_EQ(CreateBitmapInfoHeader(LImageFormat(kPixelI420, 4, 4)), nullptr);

  LImageFormat f(kPixelBgr24, 3, 5);
  f.rowBytes0 = 0;  // the header uses the format's own layout
  LBitmapInfoHeader* h = CreateBitmapInfoHeader(f);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->biSize, 40u);
  EXPECT_EQ(h->biWidth, 3);
  // A negative height marks a bitmap whose first row in memory is the top one.
  EXPECT_EQ(h->biHeight, -5);
  EXPECT_EQ(h->biPlanes, 1);
  EXPECT_EQ(h->biBitCount, 24);
  EXPECT_EQ(h->biCompression, kBitmapPlain);
  // Three 24-bit pixels take 9 bytes, padded to 12, and five such rows make 60.
  EXPECT_EQ(h->biSizeImage, 60u);
  // The header is allocated for the caller, who releases it with CheckedFree.
  CheckedFree(h);

  h = CreateBitmapInfoHeader(LImageFormat(kPixelArgb1555, 3, 2));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->biBitCount, 16);
  EXPECT_EQ(h->biCompression, kBitmapBitFields);
  // The three colour masks lie directly behind the 40-byte header in the same allocation, so h + 1
  // points at the red one.
  const uint32_t* masks = reinterpret_cast<const uint32_t*>(h + 1);
  EXPECT_EQ(masks[0], 0x7C00u);
  EXPECT_EQ(masks[1], 0x03E0u);
  EXPECT_EQ(masks[2], 0x001Fu);
  CheckedFree(h);

  // A size past 32 bits is left out.
  h = CreateBitmapInfoHeader(LImageFormat(kPixelBgra32, 65536, 65536));
  ASSERT_NE(h, nullptr);
  // 65536 * 65536 * 4 is 2 to the power of 34, which does not fit the 32-bit field, so it holds 0
  // while the header is still made.
  EXPECT_EQ(h->biSizeImage, 0u);
  CheckedFree(h);
}

TEST(DibHeaders, VersionFourHeaderByFormat) {
  struct Case {
    int32_t format;
    uint16_t bits;
    uint32_t compression, red, green, blue, alpha;
  } cases[] = {
      {kPixelBgra32, 32, 0, 0, 0, 0, 0},
      {kPixelRgba32, 32, 0, 0, 0, 0, 0},
      {kPixelBgrx32, 32, 0, 0, 0, 0, 0},
      {kPixelRgb24, 24, 0, 0, 0, 0, 0},
      {kPixelRgb565, 16, 3, 0xF800, 0x07E0, 0x001F, 0},
      {kPixelArgb1555, 16, 3, 0x7C00, 0x03E0, 0x001F, 0x8000},
      {kPixelRgb555, 0, 0, 0, 0, 0, 0},  // not described
      {kPixelI420, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    LBitmapV4Header h;
    // Filling the header with 0xAB first exposes a field that the function fails to set.
    std::memset(&h, 0xAB, sizeof(h));
    // The size comes from the arguments 7 and 9, not from the 1 x 1 format. A format that is not
    // described still gets its size, dimensions and planes, with a bit count of 0.
    LImageFormat(c.format, 1, 1).FillBitmapV4Header(7, 9, &h);
    EXPECT_EQ(h.size, 108u);
    EXPECT_EQ(h.width, 7);
    EXPECT_EQ(h.height, -9);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bitCount, c.bits);
    EXPECT_EQ(h.compression, c.compression);
    EXPECT_EQ(h.redMask, c.red);
    EXPECT_EQ(h.greenMask, c.green);
    EXPECT_EQ(h.blueMask, c.blue);
    EXPECT_EQ(h.alphaMask, c.alpha);
    EXPECT_EQ(h.gammaBlue, 0u);  // the rest is zeroed
  }
}

}  // namespace
