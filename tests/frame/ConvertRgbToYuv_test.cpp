/*
 * Checks RGB to I420 and YUY2 conversion, and the normalized float variant, against fixed Y, Cb
 * and Cr values. MakeRgb builds a source in the wanted format from R, G, B triples, leaving noise
 * in the bytes that should not matter, and I420At reads back one pixel with the chroma sample of
 * its block. Solid colours pin the matrix, mixed blocks pin the chroma averaging, and odd sizes
 * pin what happens at the edges. Some tests call converters directly, to reach cases that depend
 * on the destination's own format or row length.
 */
#include "frame/ConvertRgbToYuv.h"

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "frame/ConvertBgraToYuv.h"
#include "frame/PixelConversionTable.h"

using namespace conversion_test;

namespace {

// The defaulted comparison lets EXPECT_EQ check all three components at once, and the stream
// operator makes a failure print them.
struct Yuv {
  int y, cb, cr;
  bool operator==(const Yuv&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Yuv& v) { return os << "(" << v.y << ", " << v.cb << ", " << v.cr << ")"; }

// A picture of w x h pixels given as R, G, B triples, in a source format.
void MakeRgb(LImageBuffer& b, int32_t format, int32_t w, int32_t h, const std::vector<std::array<int, 3>>& rgb) {
  Allocate(b, format, w, h);
  FillRandom(b, 17);  // alpha, unused bytes and padding hold noise
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // The triples repeat in row order, so a single one fills the whole picture, and two make
      // vertical stripes when the width is 2.
      const auto& c = rgb[static_cast<size_t>(y * w + x) % rgb.size()];
      LImageBuffer one;
      Allocate(one, kPixelBgra32, 1, 1);
      uint8_t* p = Pixel(one, 0, 0);
      p[0] = static_cast<uint8_t>(c[2]);
      p[1] = static_cast<uint8_t>(c[1]);
      p[2] = static_cast<uint8_t>(c[0]);
      p[3] = 255;
      if (format == kPixelBgra32) {
        // Only the colour bytes are copied, so the alpha keeps its noise.
        std::memcpy(Pixel(b, x, y), p, 3);
        continue;
      }
      LImageBuffer converted;
      // RGBX32 shares its first three bytes with RGBA32, so the pixel is made as RGBA32 and only
      // those three are copied, leaving the fourth byte noisy.
      Allocate(converted, format == kPixelRgbx32 ? kPixelRgba32 : format, 1, 1);
      ASSERT_TRUE(converted.ConvertFrom(one));
      std::memcpy(Pixel(b, x, y), Pixel(converted, 0, 0), format == kPixelRgbx32 ? 3 : BytesPerPixel(format));
    }
  }
}

// Luma has one sample per pixel, chroma one per 2 x 2 block, so pixels (0, 0) and (1, 1) share Cb
// and Cr.
Yuv I420At(LImageBuffer& b, int x, int y) {
  LImagePlanes p;
  EXPECT_TRUE(GetImagePlanes(p, b));
  return {p.Row(0, y)[x], p.Row(1, y / 2)[x / 2], p.Row(2, y / 2)[x / 2]};
}

// Reading pixel (1, 1) checks the last luma sample of the block, while its chroma is the average
// of all four equal pixels.
Yuv OneColour(int32_t sourceFormat, int32_t destinationFormat, int r, int g, int b) {
  LImageBuffer source, destination;
  MakeRgb(source, sourceFormat, 2, 2, {{r, g, b}});
  Allocate(destination, destinationFormat, 2, 2);
  EXPECT_TRUE(destination.ConvertFrom(source));
  return I420At(destination, 1, 1);
}

const int32_t kRgbSources[] = {kPixelBgra32, kPixelBgr24, kPixelRgba32, kPixelRgb24, kPixelBgrx32, kPixelRgbx32};

}  // namespace

TEST(RgbToYuv, PrimaryColoursGiveTheMatrixValues) {
  struct Case {
    int r, g, b;
    Yuv limited, full;
  };
  const Case cases[] = {
      {255, 255, 255, {235, 128, 128}, {255, 128, 128}}, {0, 0, 0, {16, 128, 128}, {0, 128, 128}},
      {255, 0, 0, {81, 90, 240}, {76, 85, 255}},         {0, 255, 0, {144, 54, 34}, {150, 44, 21}},
      {0, 0, 255, {41, 240, 110}, {29, 255, 107}},       {128, 128, 128, {126, 128, 128}, {128, 128, 128}},
  };
  for (int32_t s : kRgbSources) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "source " << s << " colour " << c.r << "," << c.g << "," << c.b);
      EXPECT_EQ(OneColour(s, kPixelI420, c.r, c.g, c.b), c.limited);
      EXPECT_EQ(OneColour(s, kPixelI420Full, c.r, c.g, c.b), c.full);
    }
  }
  // 5- and 6-bit sources widen to full 8-bit white first.
  for (int32_t s : {kPixelRgb565, kPixelArgb1555, kPixelRgb555}) {
    EXPECT_EQ(OneColour(s, kPixelI420, 255, 255, 255), (Yuv{235, 128, 128})) << s;
    EXPECT_EQ(OneColour(s, kPixelI420Full, 255, 0, 0), (Yuv{76, 85, 255})) << s;
  }
}

TEST(RgbToYuv, ChromaOfOneRedAndThreeBlackPixels) {
  LImageBuffer source, limited, full, yuy2;
  MakeRgb(source, kPixelBgra32, 2, 2, {{255, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  Allocate(limited, kPixelI420, 2, 2);
  Allocate(full, kPixelI420Full, 2, 2);
  Allocate(yuy2, kPixelYuy2, 2, 2);
  ASSERT_TRUE(limited.ConvertFrom(source));
  ASSERT_TRUE(full.ConvertFrom(source));
  ASSERT_TRUE(yuy2.ConvertFrom(source));
  // Chroma is averaged over the four pixels. Limited red lies at Cb 90 and Cr 240, which is -38
  // and +112 from 128; a quarter of each gives 118.5, stored as 119, and 156. Luma is not
  // averaged, so red stays 81 and black 16.
  EXPECT_EQ(I420At(limited, 0, 0), (Yuv{81, 119, 156}));
  EXPECT_EQ(I420At(limited, 1, 1), (Yuv{16, 119, 156}));
  EXPECT_EQ(I420At(full, 0, 0), (Yuv{76, 117, 160}));
  const uint8_t* g = Pixel(yuy2, 0, 0);
  // YUY2 averages only the two pixels of its own row, so red counts for half: 128 - 19 is 109 and
  // 128 + 56 is 184.
  EXPECT_EQ((std::vector<int>{g[0], g[1], g[2], g[3]}), (std::vector<int>{81, 109, 16, 184}));
}

// Full-range blue reaches 128 + 127.5 = 255.5. Rounding that up to 256 and storing it in a byte
// would wrap to 0, so the result has to be held at 255.
TEST(RgbToYuv, FullRangePureBlueBlockStaysAtTheTop) {
  LImageBuffer source, full;
  MakeRgb(source, kPixelBgra32, 2, 2, {{0, 0, 255}});
  Allocate(full, kPixelI420Full, 2, 2);
  ASSERT_TRUE(full.ConvertFrom(source));
  EXPECT_EQ(I420At(full, 0, 0).cb, 255);
}

TEST(RgbToYuv, AlphaPlaysNoPart) {
  LImageBuffer opaque, clear, a, b;
  MakeRgb(opaque, kPixelBgra32, 2, 2, {{10, 200, 30}, {250, 7, 90}});
  MakeRgb(clear, kPixelBgra32, 2, 2, {{10, 200, 30}, {250, 7, 90}});
  for (int i = 0; i < 4; ++i) {
    // Both pictures were filled from the same seed and so carry equal alpha noise; setting 255 and
    // 0 explicitly is what makes them differ.
    Pixel(opaque, i % 2, i / 2)[3] = 255;
    Pixel(clear, i % 2, i / 2)[3] = 0;
  }
  Allocate(a, kPixelI420, 2, 2);
  Allocate(b, kPixelI420, 2, 2);
  ASSERT_TRUE(a.ConvertFrom(opaque));
  ASSERT_TRUE(b.ConvertFrom(clear));
  EXPECT_EQ(PictureBytes(a), PictureBytes(b));
}

TEST(RgbToYuv, OddSizesTakeChromaFromTheirOwnPixels) {
  // 3 x 3: a 2 x 2 block, the right column pair, the bottom row pair and
  // the bottom-right pixel alone.
  LImageBuffer source, i420;
  // Each edge block is divided by the number of pixels it really has. Blue over black averages two
  // pixels, so Cb is 128 + 112 / 2 = 184; dividing by four would give 156.
  MakeRgb(source, kPixelRgb24, 3, 3,
          {{255, 0, 0}, {0, 0, 0}, {0, 0, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 0, 0}, {255, 0, 0}, {0, 0, 255}});
  Allocate(i420, kPixelI420, 3, 3);
  ASSERT_TRUE(i420.ConvertFrom(source));
  EXPECT_EQ(I420At(i420, 0, 0), (Yuv{81, 119, 156}));   // red + three black
  EXPECT_EQ(I420At(i420, 2, 0), (Yuv{41, 184, 119}));   // blue over black (n = 2)
  EXPECT_EQ(I420At(i420, 0, 2), (Yuv{81, 90, 240}));    // two red (n = 2)
  EXPECT_EQ(I420At(i420, 2, 2), (Yuv{41, 240, 110}));   // blue alone (n = 1)

  // 1 x 1 YUY2: one group with the Y twice.
  LImageBuffer red, yuy2;
  MakeRgb(red, kPixelBgr24, 1, 1, {{255, 0, 0}});
  Allocate(yuy2, kPixelYuy2, 1, 1);
  ASSERT_TRUE(yuy2.ConvertFrom(red));
  const uint8_t* g = Pixel(yuy2, 0, 0);
  EXPECT_EQ((std::vector<int>{g[0], g[1], g[2], g[3]}), (std::vector<int>{81, 90, 81, 240}));
}

TEST(RgbToYuv, EachI420FamilyWritesItsOwnRangeIntoEitherCode) {
  LImageBuffer source, full;
  MakeRgb(source, kPixelBgra32, 2, 2, {{255, 255, 255}});
  Allocate(full, kPixelI420Full, 2, 2);
  // The converter is called directly because ConvertFrom would pick one by the destination's
  // format. Here the function decides the range: white becomes 235 even in a buffer marked full
  // range.
  ASSERT_TRUE(ConvertBgra32ToI420Limited(full, source));
  EXPECT_EQ(I420At(full, 0, 0), (Yuv{235, 128, 128}));
  LImageBuffer limited;
  Allocate(limited, kPixelI420, 2, 2);
  ASSERT_TRUE((ConvertRgbToI420Full<kPixelBgra32>(limited, source)));
  EXPECT_EQ(I420At(limited, 0, 0), (Yuv{255, 128, 128}));
  // The two I420 codes are interchangeable as destinations, but a YUY2 converter must refuse a
  // planar buffer.
  EXPECT_FALSE((ConvertRgbToYuy2<kPixelBgra32>(limited, source)));
}

TEST(RgbToYuv, Yuy2DestinationNeedsRoomForWholeGroups) {
  LImageBuffer source;
  MakeRgb(source, kPixelBgra32, 3, 1, {{1, 2, 3}});
  // Three pixels at two bytes each make a 6-byte row, while two whole groups need 8. The buffer
  // counts as valid, so the converter itself has to refuse it, and the 0xCD fill shows that it did
  // so before writing.
  std::vector<uint8_t> memory(6, 0xCD);
  LImageBuffer tight;
  WrapTightYuy2(tight, memory, 3, 1);
  ASSERT_TRUE(tight.IsValid());
  EXPECT_FALSE(ConvertBgra32ToYuy2(tight, source));
  EXPECT_EQ(memory, std::vector<uint8_t>(6, 0xCD));
}

// These results are not rounded to whole steps: red gives 0.31953, about 81.48 / 255, where the
// I420 tests expect 81.
TEST(ColorToNormalizedYuv, MatchesTheLimitedRangeValues) {
  struct Case {
    int r, g, b;
    float y, cb, cr;
  };
  const Case cases[] = {
      {0, 0, 0, 16 / 255.0f, 128 / 255.0f, 128 / 255.0f},
      {255, 255, 255, 0.92157f, 0.50196f, 0.50196f},
      {255, 0, 0, 0.31953f, 0.35546f, 0.94290f},
      {1, 0, 0, 0.063752f, 0.50310f, 0.50541f},
  };
  for (const Case& c : cases) {
    float y, cb, cr;
    ColorToNormalizedYuv(c.r, c.g, c.b, &y, &cb, &cr);
    EXPECT_NEAR(y, c.y, 2e-5) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(cb, c.cb, 2e-5) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(cr, c.cr, 2e-5) << c.r << "," << c.g << "," << c.b;
  }
  // A colour that is not exactly grey has its chroma centred a little above 128/255.
  float y, cb, cr;
  // One extra step of blue lowers Cr slightly, so with a centre of 128/255, about 0.50196, the
  // result would fall below that. Exceeding 0.5030 shows the higher centre, which exact greys such
  // as black and white do not get.
  ColorToNormalizedYuv(100, 100, 101, &y, &cb, &cr);
  EXPECT_GT(cr, 0.5030f);
}
