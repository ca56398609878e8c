// The PCX and PSD writers and PSD's PackBits: run coding, header fields,
// the sizes their fields cannot hold, and files that ffmpeg and Pillow read.
#include <algorithm>

#include "RasterTestSupport.h"
#include "image/codecs/PsdPackBits.h"

namespace {

constexpr int32_t kPcx = 9;
constexpr int32_t kPsd = 17;

// The expected bytes follow from PCX run coding: a byte with its top two bits set carries a run
// length in its low six, so a run holds at most 63. The 100 equal red bytes become 0xFF 0x40 (63)
// and 0xE5 0x40 (37). Green and blue take two runs each as well, which makes 3 planes x 4 = 12
// bytes after the 128-byte header.
TEST(PcxWriter, RunsPaddingAndHeader) {
  LImageBuffer row;
  row.Allocate(LImageFormat(kPixelBgr24, 100, 1));
  for (int x = 0; x < 100; ++x) SetPixel(row, x, 0, 0xFF400000);
  Bytes out;
  ASSERT_EQ(EncodeBytes(row, kPcx, out), 0);
  ASSERT_EQ(out.size(), 128u + 12);
  EXPECT_EQ(Bytes(out.begin() + 128, out.begin() + 132), (Bytes{0xFF, 0x40, 0xE5, 0x40}));
  EXPECT_EQ(out[66] | out[67] << 8, 100);

  // A row of one pixel is padded to two bytes in each plane. Red 0xC5 would read as a run count,
  // so it needs the prefix 0xC1, a run of one; green 0x40 is below 0xC0 and stands alone. The blue
  // zero and its pad byte come out as two plain bytes.
  LImageBuffer one;
  one.Allocate(LImageFormat(kPixelBgr24, 1, 1));
  SetPixel(one, 0, 0, 0xFFC54000);
  ASSERT_EQ(EncodeBytes(one, kPcx, out), 0);
  EXPECT_EQ(Bytes(out.begin() + 128, out.end()), (Bytes{0xC1, 0xC5, 0, 0x40, 0, 0, 0}));

  LImageBuffer five;
  MakePicture(five, kPixelBgra32, 5, 2);
  // 2834 pixels per metre are 71.98 per inch; the header fields expect 71, so the value is cut
  // off, not rounded.
  five.yPelsPerMeter = five.xPelsPerMeter = 2834;
  ASSERT_EQ(EncodeBytes(five, kPcx, out), 0);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(out[65], 3);
  // Bytes per plane row are kept even: five pixels take six.
  EXPECT_EQ(out[66] | out[67] << 8, 6);
  EXPECT_EQ(out[12] | out[13] << 8, 71);
  EXPECT_EQ(out[14] | out[15] << 8, 71);
  LImageBuffer back;
  ASSERT_EQ(DecodeBytes(out, kPcx, back), 0);
  // PCX has no alpha here, so the source pixels are compared with their alpha forced to 0xFF.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(back, x, y), PixelAt(five, x, y) | 0xFF000000u);
}

TEST(RasterWriters, RefuseSizesTheirFieldsCannotHold) {
  struct Case {
    int32_t type, w, h;
  };
  // PCX keeps its sizes in 16-bit fields and PSD ends at 30000 a side, so each case is one too
  // large in one direction. The other side stays at 1 to keep the images small.
  for (const Case& c : {Case{kPcx, 65536, 1}, Case{kPcx, 1, 65536}, Case{kPsd, 30001, 1}, Case{kPsd, 1, 30001}}) {
    LImageBuffer image;
    image.Allocate(LImageFormat(kPixelBgr24, c.w, c.h));
    image.Clear();
    Bytes out;
    RecordingSink sink;
    EXPECT_EQ(EncodeBytes(image, c.type, out, nullptr, &sink), 2) << c.type << " " << c.w;
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(sink.errors.size(), 1u);
  }
  LImageBuffer rgb555;
  rgb555.Allocate(LImageFormat(kPixelRgb555, 8, 2));
  rgb555.Clear();
  Bytes out;
  EXPECT_EQ(EncodeBytes(rgb555, kPsd, out), 2);
}

TEST(PsdPackBits, PacketsAndTheRawFallback) {
  RecordingSink sink;
  Bytes out;
  // A row starts with its packed length as two big-endian bytes. A header byte n above 0x80
  // repeats the next byte 257 - n times: 0x81 gives 128 and 0xB9 gives 72, together 200.
  Bytes flat(200, 9);
  ASSERT_EQ(PackBitsRows(sink, flat.data(), 200, 1, out), 0);
  EXPECT_EQ(out, (Bytes{0, 4, 0x81, 9, 0xB9, 9}));
  // A header below 0x80 announces n + 1 literal bytes. So 0xFF 7 is two sevens, 1 1 2 is the
  // literals 1 and 2, and 0xFB 9 is six nines: 7 bytes, plus 2 for the length, against 10 raw.
  Bytes mixed{7, 7, 1, 2, 9, 9, 9, 9, 9, 9};
  ASSERT_EQ(PackBitsRows(sink, mixed.data(), 10, 1, out), 0);
  EXPECT_EQ(out, (Bytes{0, 7, 0xFF, 7, 1, 1, 2, 0xFB, 9}));
  // The run of three saves too little: the packets take 11 bytes and the length 2 more, over the
  // 10 raw ones. The result 2 means here that raw storage is the better choice.
  Bytes raw{1, 2, 3, 3, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(PackBitsRows(sink, raw.data(), 10, 1, out), 2);
  // A literal packet ends at 128 bytes, so the 130 differing values split into 128 (0x7F) and 2
  // (0x01), followed by ten zeros (0xF7). The size is 2 + 129 + 3 + 2 = 136.
  Bytes longLiteral;
  for (int i = 0; i < 130; ++i) longLiteral.push_back(uint8_t(i));
  longLiteral.insert(longLiteral.end(), 10, 0);
  ASSERT_EQ(PackBitsRows(sink, longLiteral.data(), 140, 1, out), 0);
  EXPECT_EQ(out.size(), 136u);
  EXPECT_EQ(out[2], 0x7F);
  EXPECT_EQ(out[2 + 129], 1);
  EXPECT_EQ(out[2 + 129 + 3], 0xF7);
  // Two length bytes and one two-byte packet equal the four raw bytes; a tie counts as no gain.
  Bytes narrow(4, 0);
  EXPECT_EQ(PackBitsRows(sink, narrow.data(), 4, 1, out), 2);
  sink.cancel = true;
  EXPECT_EQ(PackBitsRows(sink, flat.data(), 200, 1, out), 1);
}

size_t Find(const Bytes& b, const std::string& text) {
  auto it = std::search(b.begin(), b.end(), text.begin(), text.end());
  return it == b.end() ? std::string::npos : size_t(it - b.begin());
}

// The first byte is cast before the shift because as an int a value of 0x80 or more would reach
// the sign bit. The caller must make sure that four bytes exist at the offset.
uint32_t BE32(const Bytes& b, size_t at) { return uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]; }

TEST(PsdWriter, LayerRecordAndSections) {
  LImageBuffer one;
  one.Allocate(LImageFormat(kPixelBgr24, 1, 1));
  SetPixel(one, 0, 0, 0xFF102030);
  Bytes out;
  ASSERT_EQ(EncodeBytes(one, kPsd, out), 0);
  // Sections: header 26, two empty ones, then layers and masks.
  EXPECT_EQ(BE32(out, 34), 138u + 4);
  // The section length at 34 covers this four-byte length field and the 138 bytes of layer data
  // behind it.
  EXPECT_EQ(BE32(out, 38), 138u + 4 - 4);
  size_t name = Find(out, "Layer 0");
  ASSERT_NE(name, std::string::npos);
  EXPECT_EQ(out[name - 1], 7);
  EXPECT_EQ(BE32(out, name - 1 - 12), 66u);  // extra data length
  size_t luni = Find(out, "8BIMluni");
  ASSERT_NE(luni, std::string::npos);
  // The length byte and seven letters fill 8 bytes, already a multiple of four, so no padding
  // comes before the next block.
  EXPECT_EQ(luni, name + 7);
  // The Unicode name takes a four-byte count and seven UTF-16 units: 4 + 14 = 18.
  EXPECT_EQ(BE32(out, luni + 8), 18u);
  EXPECT_EQ(BE32(out, luni + 12), 7u);
  // Four raw channels of one byte each (entry lengths 3), then the raw
  // merged image.
  EXPECT_EQ(Bytes(out.end() - 6, out.end()), (Bytes{0, 0, 0x10, 0x20, 0x30, 0xFF}));
  EXPECT_EQ(out.size(), 34 + 4 + 138 + 4 + 2 + 4u);
  LImageBuffer back;
  ASSERT_EQ(DecodeBytes(out, kPsd, back), 0);
  EXPECT_EQ(PixelAt(back, 0, 0), 0xFF102030u);
}

TEST(PsdWriter, PillowAndFfmpegReadOurFiles) {
  LImageBuffer picture;
  MakePicture(picture, kPixelBgra32, 45, 17);
  EXPECT_EQ(JudgeOfOurFile(picture, kPsd, "ours.psd", true), 0);
  // Each plane row is a run of 20 and a run of 10, which PackBits codes in 4 bytes plus the row
  // length, against 30 raw.
  LImageBuffer flat;
  flat.Allocate(LImageFormat(kPixelBgra32, 30, 6));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 30; ++x) SetPixel(flat, x, y, x < 20 ? 0x80102030 : 0xFF405060);
  EXPECT_EQ(JudgeOfOurFile(flat, kPsd, "oursflat.psd", true), 0);
  EXPECT_EQ(JudgeOfOurFile(flat, kPsd, "oursflat_ff.psd", false), 0);
}

TEST(PcxWriter, FfmpegReadsOurFiles) {
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 45, 17);
  EXPECT_EQ(JudgeOfOurFile(picture, kPcx, "ours.pcx", false), 0);
  // The first 100 columns have all channels above 0xC0 and exceed one run's 63. After them blue
  // changes at each pixel, and the odd width of 131 needs a pad byte.
  LImageBuffer flat;
  flat.Allocate(LImageFormat(kPixelBgr24, 131, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 131; ++x) SetPixel(flat, x, y, x < 100 ? 0xFFC8C9CA : 0xFF000000u + uint32_t(x));
  EXPECT_EQ(JudgeOfOurFile(flat, kPcx, "oursflat.pcx", false), 0);
  EXPECT_EQ(JudgeOfOurFile(flat, kPcx, "oursflat_pil.pcx", true), 0);
}

// A cancel answered while decoding gives 1; while the TGA writer packs
// its rows it gives 1 and writes nothing.
TEST(RasterCodecs, CancelGivesOne) {
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 150, 120);
  for (int32_t type : {9, 13, 17, 18, 36, 38}) {
    Bytes file;
    ASSERT_EQ(EncodeBytes(picture, type, file), 0) << type;
    LImageBuffer back;
    // CancelAfter(2) says no twice and yes from the third test on, so each decoder has to ask at
    // least three times for this picture.
    CancelAfter decoding(2);
    EXPECT_EQ(DecodeBytes(file, type, back, nullptr, &decoding), 1) << type;
  }
  Bytes out;
  CancelAfter encoding(0);
  EXPECT_EQ(EncodeBytes(picture, 36, out, nullptr, &encoding), 1);
  EXPECT_TRUE(out.empty());
}

}  // namespace
