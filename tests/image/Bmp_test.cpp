// BMP reading and writing: row order, alpha rule, 16-bit scaling, RLE, the
// pixel budget, and output that Pillow reads back.
#include "ImageTestSupport.h"

namespace {

void Put(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A BMP file: 14-byte header, 40-byte (or given) info header, optional
// masks and palette, then pixel bytes.
Bytes MakeBmp(int32_t w, int32_t h, int bits, uint32_t compression, const Bytes& pixels,
              std::vector<uint32_t> palette = {}, std::vector<uint32_t> masks = {}, uint32_t headerSize = 40,
              int32_t xres = 0, int32_t yres = 0) {
  Bytes b{'B', 'M'};
  uint32_t extra = headerSize == 40 ? uint32_t(masks.size()) * 4 : 0;
  uint32_t offset = 14 + headerSize + extra + uint32_t(palette.size()) * 4;
  Put(b, offset + uint32_t(pixels.size()), 4);
  Put(b, 0, 4);
  Put(b, offset, 4);
  Put(b, headerSize, 4);
  Put(b, uint32_t(w), 4);
  Put(b, uint32_t(h), 4);
  Put(b, 1, 2);
  Put(b, uint32_t(bits), 2);
  Put(b, compression, 4);
  Put(b, uint32_t(pixels.size()), 4);
  Put(b, uint32_t(xres), 4);
  Put(b, uint32_t(yres), 4);
  Put(b, uint32_t(palette.size()), 4);
  Put(b, 0, 4);
  if (headerSize == 40) {
    for (uint32_t m : masks) Put(b, m, 4);
  } else {
    for (uint32_t i = 0; i < headerSize - 40; ++i) b.push_back(i / 4 < masks.size() ? uint8_t(masks[i / 4] >> (8 * (i % 4))) : 0);
  }
  for (uint32_t c : palette) Put(b, c, 4);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

const uint8_t* Px(LImageBuffer& image, int x, int y) {
  return image.GetBits() + image.stride0 * y + x * (image.format == kPixelBgra32 ? 4 : 3);
}

TEST(BmpReader, BottomUpAndTopDownRows) {
  // Two rows of one pixel, padded to 4 bytes: first stored row blue, second red.
  Bytes pixels{255, 0, 0, 0, 0, 0, 255, 0};
  LImageBuffer image;
  int32_t depth = 0;
  RecordingSink sink;
  ASSERT_EQ(DecodeBytes(MakeBmp(1, 2, 24, 0, pixels), 0, image, &depth, &sink), 0);
  EXPECT_EQ(depth, 24);
  EXPECT_EQ(image.format, kPixelBgr24);
  EXPECT_EQ(Px(image, 0, 1)[0], 255);  // first stored row at the bottom
  EXPECT_EQ(Px(image, 0, 0)[2], 255);
  ASSERT_EQ(DecodeBytes(MakeBmp(1, -2, 24, 0, pixels), 0, image), 0);
  EXPECT_EQ(Px(image, 0, 0)[0], 255);
  EXPECT_EQ(Px(image, 0, 1)[2], 255);
  ASSERT_GE(sink.texts.size(), 2u);
  EXPECT_EQ(sink.texts[0], (std::pair<int32_t, std::u16string>{0, u"Decoding BMP image"}));
  EXPECT_EQ(sink.texts[1], (std::pair<int32_t, std::u16string>{1, u"Decoding DIB image"}));
}

TEST(BmpReader, AlphaRuleAndSixteenBitScaling) {
  LImageBuffer image;
  ASSERT_EQ(DecodeBytes(MakeBmp(2, 1, 32, 0, Bytes{1, 2, 3, 0, 4, 5, 6, 0}), 0, image), 0);
  EXPECT_EQ(Px(image, 0, 0)[3], 255);
  EXPECT_EQ(Px(image, 1, 0)[3], 255);
  ASSERT_EQ(DecodeBytes(MakeBmp(2, 1, 32, 0, Bytes{1, 2, 3, 0, 4, 5, 6, 9}), 0, image), 0);
  EXPECT_EQ(Px(image, 0, 0)[3], 0);
  EXPECT_EQ(Px(image, 1, 0)[3], 9);
  // 5-5-5: red 31 and green 16 give 255 and 132.
  uint16_t p = (31 << 10) | (16 << 5);
  ASSERT_EQ(DecodeBytes(MakeBmp(1, 1, 16, 0, Bytes{uint8_t(p), uint8_t(p >> 8), 0, 0}), 0, image), 0);
  EXPECT_EQ(Px(image, 0, 0)[2], 255);
  EXPECT_EQ(Px(image, 0, 0)[1], 132);
  // 5-6-5 bit fields: 6-bit green 32 gives (32 x 255 + 31) / 63 = 130.
  uint16_t q = 32 << 5;
  ASSERT_EQ(DecodeBytes(MakeBmp(1, 1, 16, 3, Bytes{uint8_t(q), uint8_t(q >> 8), 0, 0}, {}, {0xF800, 0x07E0, 0x001F}), 0, image), 0);
  EXPECT_EQ(Px(image, 0, 0)[1], 130);
  // A 52-byte header with compression 3: masks skipped, opaque black.
  LImageBuffer black;
  ASSERT_EQ(DecodeBytes(MakeBmp(1, 1, 32, 3, Bytes{9, 9, 9, 9}, {}, {}, 52), 0, black), 0);
  EXPECT_EQ(black.format, kPixelBgra32);
  EXPECT_EQ(Px(black, 0, 0)[0], 0);
  EXPECT_EQ(Px(black, 0, 0)[3], 255);
}

TEST(BmpReader, PalettesAndRunLengths) {
  LImageBuffer image;
  // 4-bit, width 3: (3 + 1) / 2 bytes then padding; index 5 lies past the
  // two-entry table and reads black.
  ASSERT_EQ(DecodeBytes(MakeBmp(3, 1, 4, 0, Bytes{0x10, 0x50, 0, 0}, {0x0000FF, 0x00FF00}), 0, image), 0);
  EXPECT_EQ(Px(image, 0, 0)[1], 255);
  EXPECT_EQ(Px(image, 1, 0)[0], 255);
  EXPECT_EQ(Px(image, 2, 0)[0] + Px(image, 2, 0)[1] + Px(image, 2, 0)[2], 0);
  // RLE8: a run of 2, an absolute run of 3 (+ pad), end of line, then a run
  // of 5 ended by the end-of-bitmap escape.
  Bytes rle{2, 1, 0, 3, 0, 1, 0, 0, 0, 0, 5, 1, 0, 1};
  ASSERT_EQ(DecodeBytes(MakeBmp(5, 2, 8, 1, rle, {0x000000, 0xFF0000}), 0, image), 0);
  EXPECT_EQ(Px(image, 0, 1)[2], 255);  // first row stored is the bottom row
  EXPECT_EQ(Px(image, 2, 1)[2], 0);
  EXPECT_EQ(Px(image, 3, 1)[2], 255);
  EXPECT_EQ(Px(image, 4, 0)[2], 255);
  // Runs past a row's end (ImageMagick ends each row of an odd width with a
  // run of one more pixel) are clipped at the row's end; the next row
  // starts clean.
  for (const Bytes& clipped : {Bytes{5, 1, 1, 0, 0, 0, 5, 0, 0, 1}, Bytes{6, 1, 0, 0, 5, 0, 0, 1},
                               Bytes{0, 6, 1, 1, 1, 1, 1, 1, 0, 0, 5, 0, 0, 1}}) {
    ASSERT_EQ(DecodeBytes(MakeBmp(5, 2, 8, 1, clipped, {0x000000, 0xFF0000}), 0, image), 0);
    for (int32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(Px(image, x, 1)[2], 255) << x;
      EXPECT_EQ(Px(image, x, 0)[2], 0) << x;
    }
  }
  struct Bad { const char* what; Bytes data; };
  for (const Bad& bad : {Bad{"delta", {0, 2, 1, 1, 0, 1}}, Bad{"early end", {2, 1, 0, 1}},
                         Bad{"run below the picture", {5, 1, 0, 0, 5, 1, 0, 0, 1, 1, 0, 1}},
                         Bad{"no end", {5, 1, 0, 0, 5, 1}}}) {
    EXPECT_EQ(DecodeBytes(MakeBmp(5, 2, 8, 1, bad.data, {0, 0xFF0000}), 0, image), 2) << bad.what;
  }
  EXPECT_EQ(DecodeBytes(MakeBmp(5, -2, 8, 1, rle, {0, 0xFF0000}), 0, image), 2);  // top-down RLE
}

TEST(BmpReader, RefusalsAndBudget) {
  LImageBuffer image;
  // A bare 54-byte header claiming 60000 x 60000 pixels allocates nothing.
  EXPECT_EQ(DecodeBytes(MakeBmp(60000, 60000, 24, 0, {}), 0, image), 2);
  EXPECT_EQ(DecodeBytes(MakeBmp(1 << 20, 1 << 20, 24, 0, Bytes(100)), 0, image), 2);
  // Header sizes 13 to 39 would skip backwards.
  Bytes small = MakeBmp(1, 1, 24, 0, Bytes(4));
  small[14] = 20;
  EXPECT_EQ(DecodeBytes(small, 0, image), 2);
  EXPECT_EQ(DecodeBytes(MakeBmp(1, 1, 8, 1, Bytes(4)), 0, image), 2);       // RLE8 needs... data
  EXPECT_EQ(DecodeBytes(MakeBmp(1, 1, 24, 4, Bytes(4)), 0, image), 2);      // compression 4
  EXPECT_EQ(DecodeBytes(MakeBmp(1, 1, 2, 0, Bytes(4)), 0, image), 2);       // bit count 2
  EXPECT_EQ(DecodeBytes(MakeBmp(1, 1, 16, 3, Bytes(4), {}, {0xF800, 0x0FE0, 0x1F}), 0, image), 2);  // overlap
  // Short pixel data is zero-filled rather than refused.
  ASSERT_EQ(DecodeBytes(MakeBmp(4, 4, 24, 0, Bytes(20, 0xFF)), 0, image), 0);
  EXPECT_EQ(Px(image, 0, 3)[0], 255);
  EXPECT_EQ(Px(image, 0, 0)[0], 0);
  // Resolutions 2835 x 5670 give 2:1.
  ASSERT_EQ(DecodeBytes(MakeBmp(1, 1, 24, 0, Bytes(4), {}, {}, 40, 2835, 5670), 0, image), 0);
  EXPECT_EQ(image.aspectNum, 2);
  EXPECT_EQ(image.aspectDen, 1);
}

TEST(BmpWriter, LayoutsAndFlattening) {
  LImageBuffer image;
  MakePicture(image, kPixelBgra32, 3, 2);
  uint8_t* p = image.GetBits();
  p[3] = 0;  // pixel (0,0) fully transparent
  Bytes out;
  ASSERT_EQ(EncodeBytes(image, 0, out), 0);
  ASSERT_EQ(out.size(), 54u + 2 * 12);
  EXPECT_EQ(out[10], 54);
  EXPECT_EQ(out[28], 24);
  // Row 0 of the image is the last stored row; its first pixel became 254.
  EXPECT_EQ(out[54 + 12], 254);
  EXPECT_EQ(out[54 + 12 + 9] | out[54 + 12 + 10] | out[54 + 12 + 11], 0);  // padding
  LImageSaveOptions options;
  options.bmp.depth = 2;
  ASSERT_EQ(EncodeBytes(image, 0, out, &options), 0);
  EXPECT_EQ(out.size(), 138u + 3 * 2 * 4);
  EXPECT_EQ(out[10], 138);
  EXPECT_EQ(out[14], 124);
  EXPECT_EQ(out[138 + 12 + 3], 0);  // alpha kept
  // Vertical 2835 with aspect 2:1 gives horizontal 1418.
  LImageBuffer res;
  MakePicture(res, kPixelBgr24, 1, 10);
  res.yPelsPerMeter = 2835;
  res.aspectNum = 2;
  res.aspectDen = 1;
  RecordingSink sink;
  ASSERT_EQ(EncodeBytes(res, 0, out, nullptr, &sink), 0);
  EXPECT_EQ(out[38] | (out[39] << 8), 1418);
  ASSERT_FALSE(sink.fractions.empty());
  EXPECT_NEAR(sink.fractions[0], 0.28, 1e-9);
}

TEST(BmpWriter, PillowReadsOurFiles) {
  for (int depth : {1, 2}) {
    LImageBuffer image;
    MakePicture(image, depth == 2 ? kPixelBgra32 : kPixelBgr24, 7, 5);
    image.xPelsPerMeter = image.yPelsPerMeter = 3780;
    LImageSaveOptions options;
    options.bmp.depth = depth;
    Bytes out;
    ASSERT_EQ(EncodeBytes(image, 0, out, &options), 0);
    std::string path = TestDir() + "/ours" + std::to_string(depth) + ".bmp";
    WriteFileBytes(path, out);
    int w = 0, h = 0;
    Bytes rgba = PillowRgba(path, w, h);
    EXPECT_EQ(MaxDifference(image, rgba, w, h), 0) << depth;
    LImageBuffer back;
    ASSERT_EQ(DecodeBytes(out, 0, back), 0);
    EXPECT_EQ(MaxDifference(back, rgba, w, h), 0);
    EXPECT_EQ(back.xPelsPerMeter, 3780);
  }
}

}  // namespace
