// The GIF reader (structure, interlace, transparency, refusals, tool files
// against Pillow) and the MPO reader in both byte orders.
#include <cstring>

#include "ImageTestSupport.h"
#include "base/bytes/LzwCoder.h"

namespace {

// Low byte first, as GIF stores its 16-bit fields.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// Packs colour indexes as GIF image data with a minimum code size of m. For m = 4 the codes start
// 5 bits wide, 16 is the clear code and 17 the end code.
Bytes Lzw(const Bytes& indexes, int m) {
  LLzwCoder coder{m + 1, (1 << m) + 1, 1 << m, 0};
  LStringA packed;
  EXPECT_EQ(coder.Encode(nullptr, &packed, indexes.data(), indexes.size()), 0);
  return Bytes(packed.data, packed.data + packed.length);
}

// Splits data into GIF sub-blocks, each led by its length byte, and closes with a zero length. 600
// bytes become blocks of 255, 255 and 90; empty data leaves just the closing zero.
void PutSubBlocks(Bytes& b, const Bytes& data) {
  for (size_t at = 0; at < data.size(); at += 255) {
    size_t n = std::min<size_t>(255, data.size() - at);
    b.push_back(uint8_t(n));
    b.insert(b.end(), data.begin() + long(at), data.begin() + long(at + n));
  }
  b.push_back(0);
}

// A 16-colour GIF: colour i is (i * 16, 255 - i * 16, i).
struct GifSpec {
  // The defaults describe a 4 x 4 frame filling its screen. A test supplies indexes in stored
  // order, normally w * h of them, and changes the fields it is about. A negative transparent
  // index means no graphic control extension is written.
  int screenW = 4, screenH = 4, left = 0, top = 0, w = 4, h = 4;
  bool interlaced = false;
  int transparent = -1;
  Bytes indexes;
  const char* version = "89a";
  bool trailer = true;
  bool comment = false;
};

Bytes MakeGif(const GifSpec& s) {
  Bytes b{'G', 'I', 'F'};
  b.insert(b.end(), s.version, s.version + 3);
  Put16(b, uint32_t(s.screenW));
  Put16(b, uint32_t(s.screenH));
  // The high bit announces a global colour table, and the low three bits give its size as 2^(3 +
  // 1) = 16 entries.
  b.push_back(0x80 | 3);  // global table of 16
  b.push_back(2);         // background index
  b.push_back(0);
  for (int i = 0; i < 16; ++i) {
    b.push_back(uint8_t(i * 16));
    b.push_back(uint8_t(255 - i * 16));
    b.push_back(uint8_t(i));
  }
  if (s.comment) b.insert(b.end(), {0x21, 0xFE, 2, 'h', 'i', 0});
  // A graphic control extension with four bytes of content: the flag that turns transparency on, a
  // two-byte delay of 0 and the transparent index.
  if (s.transparent >= 0) b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, uint8_t(s.transparent), 0});
  b.push_back(0x2C);
  Put16(b, uint32_t(s.left));
  Put16(b, uint32_t(s.top));
  Put16(b, uint32_t(s.w));
  Put16(b, uint32_t(s.h));
  // Bit 0x40 marks interlaced rows. With the top bit clear there is no local colour table, so the
  // global one applies.
  b.push_back(s.interlaced ? 0x40 : 0);
  // The minimum code size has to equal the m given to Lzw below, or the reader would start with
  // the wrong code width.
  b.push_back(4);
  PutSubBlocks(b, Lzw(s.indexes, 4));
  if (s.trailer) b.push_back(0x3B);
  return b;
}

// Address of a pixel, valid for four-byte formats such as the BGRA the GIF reader delivers.
const uint8_t* Px(LImageBuffer& image, int x, int y) { return image.GetBits() + image.stride0 * y + x * 4; }

TEST(GifReader, InterlacedRowsLandInPassOrder) {
  GifSpec s;
  s.screenW = s.w = 1;
  s.screenH = s.h = 10;
  s.interlaced = true;
  // The frame is one pixel wide, so each index is a whole row and its colour tells which stored
  // row landed there.
  for (int i = 0; i < 10; ++i) s.indexes.push_back(uint8_t(i));
  LImageBuffer image;
  int32_t depth = 0;
  ASSERT_EQ(DecodeBytes(MakeGif(s), 2, image, &depth), 0);
  EXPECT_EQ(depth, 4);
  EXPECT_EQ(image.format, kPixelBgra32);
  // The passes take rows 0 and 8, then 4, then 2 and 6, then the odd rows. The fourth stored row,
  // index 3, therefore belongs on canvas row 2.
  const int canvasRow[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  for (int stored = 0; stored < 10; ++stored) {
    EXPECT_EQ(Px(image, 0, canvasRow[stored])[2], stored * 16) << stored;  // red of colour `stored`
    EXPECT_EQ(Px(image, 0, canvasRow[stored])[3], 255);
  }
}

TEST(GifReader, OffsetFrameTransparencyAndBackground) {
  GifSpec s;
  s.screenW = s.screenH = 14;
  s.left = s.top = 10;
  s.transparent = 5;
  s.comment = true;
  s.indexes = Bytes(16, 1);
  // Just the frame's top left pixel uses the transparent index; the other fifteen are colour 1,
  // whose red is 16.
  s.indexes[0] = 5;
  LImageBuffer image;
  ASSERT_EQ(DecodeBytes(MakeGif(s), 2, image), 0);
  EXPECT_EQ(image.width, 14);
  const uint8_t* bg = Px(image, 0, 0);  // background colour 2 with alpha 0
  EXPECT_EQ(bg[2], 32);
  EXPECT_EQ(bg[3], 0);
  EXPECT_EQ(Px(image, 10, 10)[3], 0);  // the transparent index keeps the fill
  EXPECT_EQ(Px(image, 10, 10)[2], 32);
  EXPECT_EQ(Px(image, 11, 10)[2], 16);
  EXPECT_EQ(Px(image, 13, 13)[3], 255);
}

TEST(GifReader, StructureRefusals) {
  GifSpec good;
  good.indexes = Bytes(16, 3);
  LImageBuffer image;
  GifSpec v = good;
  v.version = "88a";
  EXPECT_EQ(DecodeBytes(MakeGif(v), 2, image), 2);
  Bytes lower = MakeGif(good);
  // The signature is accepted in either letter case: these changes make it "gIF89A".
  lower[0] = 'g';
  lower[5] = 'A';
  EXPECT_EQ(DecodeBytes(lower, 2, image), 0);
  GifSpec noTrailer = good;
  noTrailer.trailer = false;
  Bytes cut = MakeGif(noTrailer);
  EXPECT_EQ(DecodeBytes(cut, 2, image), 0);
  // With no trailer, the file ends in the zero that closes the sub-blocks. Dropping three bytes
  // removes that zero and the last two bytes of image data, which is refused, while a missing
  // trailer alone is not.
  cut.resize(cut.size() - 3);
  EXPECT_EQ(DecodeBytes(cut, 2, image), 2);
  Bytes unknown = MakeGif(good);
  // 13 bytes of header and screen descriptor plus 48 of colour table put this extension where the
  // first block starts. Its label is unknown, and the reader refuses it instead of skipping it.
  unknown.insert(unknown.begin() + 13 + 48, {0x21, 0x77, 0});
  EXPECT_EQ(DecodeBytes(unknown, 2, image), 2);
  GifSpec shortData = good;
  shortData.indexes = Bytes(10, 3);  // fewer indexes than 4 x 4
  EXPECT_EQ(DecodeBytes(MakeGif(shortData), 2, image), 2);
  // Extra data beyond width x height is ignored; an index past the table reads black.
  GifSpec extra = good;
  extra.indexes = Bytes(4000, 3);
  EXPECT_EQ(DecodeBytes(MakeGif(extra), 2, image), 0);
}

TEST(GifReader, ToolFilesMatchPillow) {
  struct Case { const char* name; const char* command; };
  for (const Case& c : {Case{"im.gif", "convert -size 9x7 gradient:red-blue -colors 16 OUT"},
                        Case{"ff.gif", "ffmpeg -y -f lavfi -i testsrc=size=24x16:rate=5 -frames:v 3 OUT"},
                        Case{"il.gif", "convert -size 8x12 gradient:yellow-navy -colors 8 -interlace GIF OUT"}}) {
    std::string path = TestDir() + "/" + c.name;
    std::string cmd = c.command;
    cmd.replace(cmd.find("OUT"), 3, "'" + path + "'");
    ASSERT_TRUE(RunTool(cmd)) << cmd;
    LImageBuffer image;
    ASSERT_EQ(DecodeBytes(ReadFileBytes(path), 2, image), 0) << c.name;
    int w = 0, h = 0;
    Bytes rgba = PillowRgba(path, w, h);
    // GIF is lossless once the palette is chosen, so no difference is tolerated.
    EXPECT_EQ(MaxDifference(image, rgba, w, h), 0) << c.name;
  }
}

// An MPO made of two JPEGs: the first gets an APP2 "MPF" segment whose
// index names both.
Bytes MakeMpo(const Bytes& first, const Bytes& second, bool little, uint32_t count = 2) {
  // Writes in the byte order under test. The 32-bit writer below builds on it by ordering the two
  // halves the same way.
  auto u16 = [&](Bytes& b, uint32_t v) {
    if (little) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
    else { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
  };
  auto u32 = [&](Bytes& b, uint32_t v) {
    if (little) { u16(b, v & 0xFFFF); u16(b, v >> 16); }
    else { u16(b, v >> 16); u16(b, v & 0xFFFF); }
  };
  Bytes mp;  // from H
  if (little) mp.insert(mp.end(), {'I', 'I', 0x2A, 0});
  else mp.insert(mp.end(), {'M', 'M', 0, 0x2A});
  u32(mp, 8);
  u16(mp, 2);
  u16(mp, 0xB000); u16(mp, 7); u32(mp, 4); u32(mp, 0x30303130);
  // The count is written as given while two entries follow regardless, so a test can declare a
  // single picture in an otherwise complete file.
  u16(mp, 0xB001); u16(mp, 4); u32(mp, 1); u32(mp, count);
  u32(mp, 0);
  // Size of the whole APP2 segment: marker, length, "MPF\0", the index so far and 32 bytes for the
  // two 16-byte entries still to come. It must be known now because the entries hold sizes that
  // include it.
  size_t segment = 2 + 2 + 4 + mp.size() + 32;
  uint32_t firstSize = uint32_t(first.size() + segment);
  uint32_t h = 2 + 2 + 2 + 4;  // SOI, marker, length, "MPF\0"
  u32(mp, 0x20030000); u32(mp, firstSize); u32(mp, 0); u16(mp, 0); u16(mp, 0);
  // Offsets in the index count from its byte-order mark, which lies h = 10 bytes into the file. If
  // the first picture grows to 1078 bytes, the second starts at 1078 and is recorded as 1068.
  u32(mp, 0x00020002); u32(mp, uint32_t(second.size())); u32(mp, firstSize - h); u16(mp, 0); u16(mp, 0);
  // The segment length is big-endian whatever the index uses, since it belongs to JPEG, and it
  // leaves out the two marker bytes.
  Bytes out{0xFF, 0xD8, 0xFF, 0xE2, uint8_t((segment - 2) >> 8), uint8_t(segment - 2), 'M', 'P', 'F', 0};
  out.insert(out.end(), mp.begin(), mp.end());
  // The first picture's own SOI is skipped because it was already written ahead of the new
  // segment.
  out.insert(out.end(), first.begin() + 2, first.end());
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

TEST(MpoReader, SecondPictureInBothByteOrders) {
  std::string a = TestDir() + "/mpo-left.jpg", b = TestDir() + "/mpo-right.jpg";
  ASSERT_TRUE(RunTool("ffmpeg -y -f lavfi -i testsrc=size=32x16 -frames:v 1 '" + a + "'"));
  ASSERT_TRUE(RunTool("ffmpeg -y -f lavfi -i testsrc=size=24x40 -frames:v 1 '" + b + "'"));
  Bytes left = ReadFileBytes(a), right = ReadFileBytes(b);
  LImageBuffer expected;
  // The reference comes from decoding the right picture alone as a plain JPEG, so the pixels can
  // be compared exactly. The two pictures differ in size, which exposes a reader that returns the
  // first.
  ASSERT_EQ(DecodeBytes(right, 4, expected), 0);
  for (bool little : {false, true}) {
    LImageBuffer image;
    int32_t depth = 0;
    ASSERT_EQ(DecodeBytes(MakeMpo(left, right, little), 40, image, &depth), 0) << little;
    EXPECT_EQ(depth, 24);
    ASSERT_EQ(image.width, 24);
    ASSERT_EQ(image.height, 40);
    EXPECT_EQ(std::memcmp(image.GetBits(), expected.GetBits(), expected.GetDataSize()), 0);
  }
  LImageBuffer image;
  EXPECT_EQ(DecodeBytes(left, 40, image), 2);                          // plain JPEG: no index
  EXPECT_EQ(DecodeBytes(MakeMpo(left, right, true, 1), 40, image), 2);  // one picture
  // A segment length counts its own two bytes, so 0 and 1 are impossible, and the reader has to
  // refuse them instead of stepping by them.
  Bytes broken{0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 0xFF, 0xE2, 0, 1};        // lengths below 2 and 6
  EXPECT_EQ(DecodeBytes(broken, 40, image), 2);
}

}  // namespace
