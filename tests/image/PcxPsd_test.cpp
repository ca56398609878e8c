// PCX and PSD reading: run-length packets at the image's end, plane
// layouts and palettes, resolution, PackBits, channel rules, and files that
// ffmpeg, netpbm and ImageMagick make.
#include "RasterTestSupport.h"

namespace {

constexpr int32_t kPcx = 9;
constexpr int32_t kPsd = 17;

struct PcxSpec {
  int version = 5, encoding = 1, bits = 8, planes = 3, w = 2, h = 1, lineBytes = 2, xdpi = 0, ydpi = 0;
};

Bytes MakePcx(const PcxSpec& s, const Bytes& data, const Bytes& palette16 = {}) {
  Bytes b{10, uint8_t(s.version), uint8_t(s.encoding), uint8_t(s.bits)};
  PutLE(b, 0, 4);
  PutLE(b, uint32_t(s.w - 1), 2);
  PutLE(b, uint32_t(s.h - 1), 2);
  PutLE(b, uint32_t(s.xdpi), 2);
  PutLE(b, uint32_t(s.ydpi), 2);
  Bytes pal = palette16;
  pal.resize(48);
  b.insert(b.end(), pal.begin(), pal.end());
  b.push_back(0);
  b.push_back(uint8_t(s.planes));
  PutLE(b, uint32_t(s.lineBytes), 2);
  b.resize(128);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(PcxReader, RunsAtTheEndOfTheImage) {
  PcxSpec s;  // 2 x 1 at 8 bits in 3 planes: 6 data bytes
  LImageBuffer image;
  int32_t depth = 0;
  ASSERT_EQ(DecodeBytes(MakePcx(s, {1, 2, 3, 4, 0xC2, 0xC9}), kPcx, image, &depth), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0103C9u);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF0204C9u);
  EXPECT_EQ(depth, 24);
  // A run of 3 that starts at the last byte passes the end of the image.
  EXPECT_EQ(DecodeBytes(MakePcx(s, {1, 2, 3, 4, 5, 0xC3, 9}), kPcx, image), 2);
  // A run of 0 places nothing; a missing run value fails.
  ASSERT_EQ(DecodeBytes(MakePcx(s, {0xC0, 7, 1, 2, 3, 4, 5, 6}), kPcx, image), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF010305u);
  EXPECT_EQ(DecodeBytes(MakePcx(s, {1, 2, 3, 0xC2}), kPcx, image), 2);
  // Without coding every byte is a literal, 0xC0 and above too.
  s.encoding = 0;
  ASSERT_EQ(DecodeBytes(MakePcx(s, {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6}), kPcx, image), 0);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFFC2C4C6u);
}

TEST(PcxReader, PlaneLayoutsPalettesAndResolution) {
  PcxSpec mono{5, 1, 1, 1, 10, 1, 2, 72, 72};
  LImageBuffer image;
  int32_t depth = 0;
  ASSERT_EQ(DecodeBytes(MakePcx(mono, {0x80, 0x40}), kPcx, image, &depth), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF000000u);
  EXPECT_EQ(PixelAt(image, 9, 0), 0xFFFFFFFFu);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(image.xPelsPerMeter, 2834);
  EXPECT_EQ(image.aspectNum, 1);
  EXPECT_EQ(image.aspectDen, 1);
  mono.ydpi = 144;
  ASSERT_EQ(DecodeBytes(MakePcx(mono, {0x80, 0x40}), kPcx, image), 0);
  EXPECT_EQ(image.aspectNum, 2);
  EXPECT_EQ(image.aspectDen, 1);
  mono.lineBytes = 1;
  EXPECT_EQ(DecodeBytes(MakePcx(mono, {0x80, 0x40}), kPcx, image), 2);

  // Index 5 (planes 0 and 2): version 3 takes the built-in palette, version
  // 5 the header's.
  Bytes header(48, 0);
  header[15] = 0x11, header[16] = 0x22, header[17] = 0x33;
  for (int version : {3, 5}) {
    PcxSpec four{version, 1, 1, 4, 1, 1, 1};
    ASSERT_EQ(DecodeBytes(MakePcx(four, {0x80, 0x00, 0x80, 0x00}, header), kPcx, image, &depth), 0);
    EXPECT_EQ(PixelAt(image, 0, 0), version == 3 ? 0xFFAA00AAu : 0xFF112233u) << version;
    EXPECT_EQ(depth, 4);
  }

  // 256 colours after the data behind the marker 12.
  PcxSpec pal{5, 1, 8, 1, 2, 1, 2};
  Bytes data{0, 2, 12};
  Bytes colours(768, 0);
  colours[6] = 0x40, colours[7] = 0x50, colours[8] = 0x60;
  data.insert(data.end(), colours.begin(), colours.end());
  ASSERT_EQ(DecodeBytes(MakePcx(pal, data), kPcx, image, &depth), 0);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF405060u);
  EXPECT_EQ(depth, 8);
  data[2] = 13;
  EXPECT_EQ(DecodeBytes(MakePcx(pal, data), kPcx, image), 2);
}

// A 128-byte header asking 65536 x 65536 x 3 is refused before anything
// is allocated, as are versions and layouts it cannot hold.
TEST(PcxReader, RefusedHeaders) {
  LImageBuffer image;
  PcxSpec huge{5, 1, 8, 3, 65536, 65536, 65535};
  EXPECT_EQ(DecodeBytes(MakePcx(huge, {}), kPcx, image), 2);
  PcxSpec budget{5, 1, 8, 3, 40000, 2, 40000};
  EXPECT_EQ(DecodeBytes(MakePcx(budget, {0xC1, 1}), kPcx, image), 2);
  for (PcxSpec s : {PcxSpec{1}, PcxSpec{6}, PcxSpec{5, 1, 4, 1}, PcxSpec{5, 1, 8, 2}, PcxSpec{5, 1, 1, 5}}) {
    EXPECT_EQ(DecodeBytes(MakePcx(s, Bytes(32, 1)), kPcx, image), 2) << s.version << " " << s.bits;
  }
  EXPECT_EQ(DecodeBytes(Bytes(60, 0), kPcx, image), 2);
}

TEST(PcxReader, ToolFilesDecodeToFfmpegPixels) {
  ExpectToolFilesMatchJudge(
      kPcx, {ToolCase{"rgb.pcx", "ffmpeg -y -v error -f lavfi -i testsrc=size=37x21 -frames:v 1 OUT"},
             ToolCase{"pal.pcx", "ffmpeg -y -v error -f lavfi -i testsrc=size=33x9 -frames:v 1 -pix_fmt pal8 OUT"},
             ToolCase{"mono.pcx", "ffmpeg -y -v error -f lavfi -i testsrc=size=21x5 -frames:v 1 -pix_fmt monob OUT"},
             ToolCase{"netpbm.pcx", "ppmmake rgb:20/90/c0 13 7 | ppmtopcx > OUT"},
             ToolCase{"netpbm16.pcx", "pbmmake -g 11 6 | ppmtopcx -8bit > OUT"}});
}

struct PsdSpec {
  int version = 1, channels = 3, h = 1, w = 2, bits = 8, mode = 3, compression = 0;
};

Bytes MakePsd(const PsdSpec& s, const Bytes& data, const Bytes& modeData = {}) {
  Bytes b{'8', 'B', 'P', 'S'};
  PutBE(b, uint32_t(s.version), 2);
  b.insert(b.end(), 6, 0);
  PutBE(b, uint32_t(s.channels), 2);
  PutBE(b, uint32_t(s.h), 4);
  PutBE(b, uint32_t(s.w), 4);
  PutBE(b, uint32_t(s.bits), 2);
  PutBE(b, uint32_t(s.mode), 2);
  PutBE(b, uint32_t(modeData.size()), 4);
  b.insert(b.end(), modeData.begin(), modeData.end());
  PutBE(b, 0, 4);  // image resources
  PutBE(b, 0, 4);  // layers and masks
  PutBE(b, uint32_t(s.compression), 2);
  if (s.compression == 1) b.insert(b.end(), size_t(s.channels) * s.h * 2, 0);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(PsdReader, ModesChannelsAndDepths) {
  LImageBuffer image;
  int32_t depth = 0;
  // RGB with five channels: the fourth is alpha, the fifth is not decoded.
  PsdSpec rgb{1, 5};
  ASSERT_EQ(DecodeBytes(MakePsd(rgb, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), kPsd, image, &depth), 0);
  EXPECT_EQ(image.format, kPixelBgra32);
  EXPECT_EQ(PixelAt(image, 0, 0), 0x07010305u);
  EXPECT_EQ(PixelAt(image, 1, 0), 0x08020406u);
  EXPECT_EQ(depth, 40);
  // 16 bits: the most significant byte.
  PsdSpec deep{1, 3, 1, 1, 16};
  ASSERT_EQ(DecodeBytes(MakePsd(deep, {0x12, 0xFF, 0x34, 0xFF, 0x56, 0xFF}), kPsd, image, &depth), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF123456u);
  EXPECT_EQ(depth, 48);
  // Greyscale with a second channel as alpha.
  PsdSpec grey{1, 2, 1, 1, 8, 1};
  ASSERT_EQ(DecodeBytes(MakePsd(grey, {90, 40}), kPsd, image), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0x285A5A5Au);
  // CMYK: the stored (inverted) inks, scaled by the black channel.
  PsdSpec cmyk{1, 4, 1, 1, 8, 4};
  ASSERT_EQ(DecodeBytes(MakePsd(cmyk, {255, 128, 0, 128}), kPsd, image), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF804000u);
  // Indexed: red, green and blue tables of 256.
  Bytes table(768, 0);
  table[7] = 0x11, table[256 + 7] = 0x22, table[512 + 7] = 0x33;
  PsdSpec indexed{1, 1, 1, 1, 8, 2};
  ASSERT_EQ(DecodeBytes(MakePsd(indexed, {7}, table), kPsd, image), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF112233u);
  table.pop_back();
  EXPECT_EQ(DecodeBytes(MakePsd(indexed, {7}, table), kPsd, image), 2);
}

TEST(PsdReader, RefusedHeadersAndSections) {
  LImageBuffer image;
  const Bytes data(200, 1);
  for (PsdSpec s : {PsdSpec{2}, PsdSpec{1, 25}, PsdSpec{1, 0}, PsdSpec{1, 3, 1, 30001}, PsdSpec{1, 3, 0},
                    PsdSpec{1, 3, 1, 2, 32}, PsdSpec{1, 1, 1, 2, 1, 0}, PsdSpec{1, 2, 1, 2, 8, 3},
                    PsdSpec{1, 3, 1, 2, 8, 9}, PsdSpec{1, 3, 1, 2, 8, 3, 2}}) {
    EXPECT_EQ(DecodeBytes(MakePsd(s, data), kPsd, image), 2) << s.version << " " << s.channels << " " << s.w;
  }
  PsdSpec wide{1, 1, 1, 30000, 8, 1};
  EXPECT_EQ(DecodeBytes(MakePsd(wide, Bytes(30000, 9)), kPsd, image), 0);
  // Image data that ends early.
  EXPECT_EQ(DecodeBytes(MakePsd(PsdSpec{}, {1, 2, 3, 4, 5}), kPsd, image), 2);
  // A section length past the end of the data: unsigned, and refused.
  Bytes broken = MakePsd(PsdSpec{}, {1, 2, 3, 4, 5, 6});
  broken[30] = 0xFF, broken[31] = 0xFF, broken[32] = 0xFF, broken[33] = 0xF0;
  EXPECT_EQ(DecodeBytes(broken, kPsd, image), 2);
}

TEST(PsdReader, PackBitsAcrossRowsAndChannels) {
  // 2 x 2 RGB: -128 is no operation, a control 0 gives one byte, a repeat
  // runs across rows and channels, literals too.
  PsdSpec s{1, 3, 2, 2, 8, 3, 1};
  Bytes data{0x80, 0x00, 10, 0xFE, 11, 0x01, 20, 21, 0xFD, 22, 0x80, 0x01, 30, 31};
  LImageBuffer image;
  ASSERT_EQ(DecodeBytes(MakePsd(s, data), kPsd, image), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0A1416u);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF0B1516u);
  EXPECT_EQ(PixelAt(image, 0, 1), 0xFF0B161Eu);
  EXPECT_EQ(PixelAt(image, 1, 1), 0xFF0B161Fu);
  data.pop_back();
  EXPECT_EQ(DecodeBytes(MakePsd(s, data), kPsd, image), 2);
}

TEST(PsdReader, ImageMagickFilesDecodeToJudgePixels) {
  // Pillow reads 8-bit documents; for 16 bits ffmpeg judges the raw form,
  // whose reduction to 8 bits rounds where ours keeps the high byte.
  ExpectToolFilesMatchJudge(
      kPsd,
      {ToolCase{"rle.psd", "convert -size 37x21 gradient:red-blue -depth 8 -compress RLE OUT"},
       ToolCase{"raw.psd", "convert -size 33x9 -seed 3 plasma:fractal -depth 8 -compress None OUT"},
       ToolCase{"alpha.psd", "convert -size 29x13 gradient:'#ff000080'-'#00ff00ff' -depth 8 -compress RLE OUT"},
       ToolCase{"grey.psd", "convert -size 17x8 gradient:black-white -colorspace Gray -depth 8 -compress RLE OUT"},
       ToolCase{"cmyk.psd", "convert -size 17x8 gradient:red-blue -colorspace CMYK -depth 8 -compress RLE OUT", 1}},
      true);
  ExpectToolFilesMatchJudge(kPsd,
                            {ToolCase{"deep.psd", "convert -size 17x8 gradient:red-blue -depth 16 -compress None OUT", 1}});
}

}  // namespace
