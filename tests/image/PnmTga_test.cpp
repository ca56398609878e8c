// PNM and TGA reading and writing: header rules, pixel orders, run-length
// packets, the forms the TGA writer picks, and files that ffmpeg and Pillow
// make or read back.
#include "RasterTestSupport.h"

namespace {

// These are the format numbers handed to DecodeBytes and EncodeBytes. kPnm serves the whole
// family: reading goes by the magic in the data, and the writer picks the form by
// options.pnm.kind.
constexpr int32_t kPnm = 13;
constexpr int32_t kPpm = 16;
constexpr int32_t kTga = 36;

TEST(PnmReader, HeaderAndSampleForms) {
  LImageBuffer image;
  int32_t depth = 0;
  Bytes p6 = TextBytes("P6\n# made by hand\n2 1 255\n");
  // Samples are stored red, green, blue, and PixelAt answers as 0xAARRGGBB, with alpha FF for
  // formats without alpha.
  p6.insert(p6.end(), {255, 0, 0, 0, 0, 255});
  ASSERT_EQ(DecodeBytes(p6, kPpm, image, &depth), 0);
  EXPECT_EQ(image.format, kPixelBgr24);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF0000FFu);
  EXPECT_EQ(depth, 24);

  // A maximum above 255 makes each sample two bytes, high byte first: {1, 0} is 256 and {0, 128}
  // is 128.
  Bytes p5 = TextBytes("P5 2 1 256\n");
  p5.insert(p5.end(), {1, 0, 0, 128});
  ASSERT_EQ(DecodeBytes(p5, kPnm, image, &depth), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFFFFFFu);  // 256 of 256
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF7F7F7Fu);  // 128 * 255 / 256
  EXPECT_EQ(depth, 16);

  // Plain bitmaps need no blanks between digits, so 010 is three pixels. In PBM 1 means black and
  // 0 white, the reverse of the greymap forms.
  ASSERT_EQ(DecodeBytes(TextBytes("P1 3 1 010"), kPnm, image, &depth), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF000000u);
  EXPECT_EQ(PixelAt(image, 2, 0), 0xFFFFFFFFu);
  EXPECT_EQ(depth, 1);

  // Width 10 takes two bytes a row; the padding bits are ignored.
  Bytes p4 = TextBytes("P4 10 2\n");
  // The high bit is the leftmost pixel. In 0x7F pixel 8 is the 0 on top and pixel 9 the next 1,
  // and the six low bits are padding, set here to prove they are skipped. In 0x40 pixel 9 is again
  // the only black one.
  p4.insert(p4.end(), {0x80, 0x7F, 0x00, 0x40});
  ASSERT_EQ(DecodeBytes(p4, kPnm, image), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF000000u);
  EXPECT_EQ(PixelAt(image, 9, 0), 0xFF000000u);
  EXPECT_EQ(PixelAt(image, 8, 1), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(image, 9, 1), 0xFF000000u);

  // Samples scale by 255 / maximum: 5 * 255 / 15 = 85 = 0x55. The last number may be ended by the
  // end of the data.
  ASSERT_EQ(DecodeBytes(TextBytes("P3 1 1 15 15 0 5"), kPnm, image, &depth), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFF0055u);
  EXPECT_EQ(depth, 24);
}

TEST(PnmReader, RefusedHeadersAndShortData) {
  // In order: a width too large for 32 bits, unknown and lower-case magics, maximum values of 0
  // and 65536, a zero width, a header without the blank that must end it, a missing sample, a size
  // whose byte count is enormous, and a comment that never closes.
  const char* cases[] = {"P6 12345678901 1 255\n", "P7 1 1 255\n",  "p6 1 1 255\n", "P6 1 1 0\n",
                         "P6 1 1 65536\n",         "P6 0 1 255\n",  "P6 1 1 255",   "P2 2 1 255 7",
                         "P6 2147483647 2147483647 255\n", "P2 1 1 # comment without end"};
  for (const char* text : cases) {
    Bytes data = TextBytes(text);
    if (std::string(text) == "P6 1 1 255\n") data.insert(data.end(), {1, 2});  // one byte short
    LImageBuffer image;
    RecordingSink sink;
    EXPECT_EQ(DecodeBytes(data, kPnm, image, nullptr, &sink), 2) << text;
    EXPECT_FALSE(image.IsValid()) << text;
    // One failure must give exactly one message, so a reader that reports must not be reported
    // again further up.
    ASSERT_EQ(sink.errors.size(), 1u) << text;
    EXPECT_EQ(sink.errors[0], u"The image could not be loaded.");
  }
  // The huge size is refused before anything is allocated.
  LImageBuffer image;
  Bytes one = TextBytes("P6 1 1 255\n");
  one.insert(one.end(), {1, 2});
  EXPECT_EQ(DecodeBytes(one, kPnm, image), 2);
}

TEST(PnmWriter, KindsAndThreshold) {
  LImageBuffer grey;
  grey.Allocate(LImageFormat(kPixelBgr24, 2, 1));
  SetPixel(grey, 0, 0, 0xFF1F1F1F);  // grey 31
  SetPixel(grey, 1, 0, 0xFF202020);  // grey 32
  LImageSaveOptions options;
  // The kind is the digit of the magic less one: 0 writes P1, 3 P4, 5 P6; 6 has no form here and
  // is refused. A grey below the threshold becomes 1, black, and one equal to it 0, white, so 31
  // and 32 fall on different sides.
  options.pnm.kind = 0;
  options.pnm.threshold = 32;
  Bytes out;
  ASSERT_EQ(EncodeBytes(grey, kPnm, out, &options), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), "P1\n2 1\n1 0\n");

  LImageBuffer colour;
  colour.Allocate(LImageFormat(kPixelBgra32, 2, 1));
  // Alpha 0x10 is dropped, not blended: the colour bytes 3, 2, 1 are written as they are.
  SetPixel(colour, 0, 0, 0x10030201);
  SetPixel(colour, 1, 0, 0xFF060504);
  ASSERT_EQ(EncodeBytes(colour, kPnm, out), 0);  // default kind 5: "P6"
  Bytes expected = TextBytes("P6\n2 1\n255\n");
  expected.insert(expected.end(), {3, 2, 1, 6, 5, 4});
  EXPECT_EQ(out, expected);

  LImageBuffer wide;
  wide.Allocate(LImageFormat(kPixelBgr24, 9, 1));
  // Nine pixels need two bytes. Only the last is black, so it lands in the top bit of the second
  // byte, 0x80, and the padding bits are 0.
  for (int x = 0; x < 9; ++x) SetPixel(wide, x, 0, x == 8 ? 0xFF000000 : 0xFFFFFFFF);
  options.pnm.kind = 3;
  ASSERT_EQ(EncodeBytes(wide, kPnm, out, &options), 0);
  expected = TextBytes("P4\n9 1\n");
  expected.insert(expected.end(), {0x00, 0x80});
  EXPECT_EQ(out, expected);

  options.pnm.kind = 6;
  EXPECT_EQ(EncodeBytes(wide, kPnm, out, &options), 2);
}

// The grey copy of the bitmap and greymap writers cannot be made: the save
// fails instead of leaving a file of only a header.
TEST(PnmWriter, FailedGreyCopyFailsTheSave) {
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 7, 3);
  LImageSaveOptions options;
  options.pnm.kind = 4;
  Bytes out;
  {
    // An image store asks for its size plus 64 bytes of alignment.
    ExactSizeFailure failure(size_t(LImageFormat(kPixelBgra32, 7, 3).GetImageSize()) + 64);
    EXPECT_EQ(EncodeBytes(picture, kPnm, out, &options), 2);
  }
  EXPECT_TRUE(out.empty());
}

TEST(PnmCodec, FfmpegFilesAndOurFiles) {
  // 16-bit samples scale by 255 / 65535 truncated; ffmpeg's reduction to
  // 8 bits rounds its own way.
  ExpectToolFilesMatchJudge(
      kPnm, {ToolCase{"grad.ppm", "ffmpeg -y -v error -f lavfi -i testsrc=size=37x21 -frames:v 1 OUT"},
             ToolCase{"grad16.ppm", "ffmpeg -y -v error -f lavfi -i testsrc=size=33x9 -frames:v 1 -pix_fmt rgb48be OUT", 2},
             ToolCase{"grey.pgm", "ffmpeg -y -v error -f lavfi -i testsrc=size=19x11 -frames:v 1 OUT"},
             ToolCase{"mono.pbm", "ffmpeg -y -v error -f lavfi -i testsrc=size=21x5 -frames:v 1 OUT"}});
  // ppmmake writes the binary form, so pnmtoplainpnm is needed to get P3 text.
  ExpectToolFilesMatchJudge(kPnm, {ToolCase{"plain.ppm", "ppmmake rgb:10/80/f0 5 3 | pnmtoplainpnm > OUT"}}, true);
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 23, 9);
  LImageSaveOptions options;
  // Kinds 2 and 5 are P3 and P6, the two colour forms, which must give the same picture.
  for (int kind : {2, 5}) {
    options.pnm.kind = kind;
    EXPECT_EQ(JudgeOfOurFile(picture, kPnm, "ours" + std::to_string(kind) + ".ppm", true, &options), 0) << kind;
  }
}

// A TGA header of 18 bytes.
Bytes TgaHeader(int mapType, int type, int first, int mapLength, int entryBits, int w, int h, int depth, int descriptor) {
  // The leading 0 is the length of the identification field, so the colour map, or the pixels if
  // there is none, must follow straight after these 18 bytes.
  Bytes b{0, uint8_t(mapType), uint8_t(type)};
  PutLE(b, uint32_t(first), 2);
  PutLE(b, uint32_t(mapLength), 2);
  b.push_back(uint8_t(entryBits));
  // The x and y origin, two bytes each, left at 0.
  PutLE(b, 0, 4);
  PutLE(b, uint32_t(w), 2);
  PutLE(b, uint32_t(h), 2);
  b.push_back(uint8_t(depth));
  b.push_back(uint8_t(descriptor));
  return b;
}

TEST(TgaReader, ColourMapsAndSixteenBits) {
  // First entry 2 of 10: index 0 is the third stored entry.
  Bytes mapped = TgaHeader(1, 1, 2, 10, 24, 2, 1, 8, 0x20);
  // Entry i holds blue i, green 10 + i and red 20 + i, so a colour tells which entry was used. The
  // reader adds the first-entry field to the index: 0 picks entry 2, which is 2, 12, 22 or
  // 0x160C02, and 7 picks entry 9.
  for (int i = 0; i < 10; ++i) mapped.insert(mapped.end(), {uint8_t(i), uint8_t(10 + i), uint8_t(20 + i)});
  mapped.insert(mapped.end(), {0, 7});
  LImageBuffer image;
  int32_t depth = 0;
  ASSERT_EQ(DecodeBytes(mapped, kTga, image, &depth), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF160C02u);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF1D1309u);  // index 7: the ninth stored
  EXPECT_EQ(depth, 8);

  // Five bits a channel, red on top: 0x7FFF is white and 0x03E0 green. 0x8000 sets only the spare
  // top bit, which must neither colour the pixel nor make it transparent.
  Bytes sixteen = TgaHeader(0, 2, 0, 0, 0, 3, 1, 16, 0x20);
  PutLE(sixteen, 0x7FFF, 2);
  PutLE(sixteen, 0x03E0, 2);
  PutLE(sixteen, 0x8000, 2);
  ASSERT_EQ(DecodeBytes(sixteen, kTga, image, &depth), 0);
  EXPECT_EQ(image.format, kPixelBgr24);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(image, 2, 0), 0xFF000000u);
  EXPECT_EQ(depth, 16);

  // The low four bits of the descriptor count alpha bits, 8 here, so the second byte is alpha:
  // grey 90 = 0x5A and alpha 40 = 0x28.
  Bytes greyAlpha = TgaHeader(0, 3, 0, 0, 0, 1, 1, 16, 0x28);
  greyAlpha.insert(greyAlpha.end(), {90, 40});
  ASSERT_EQ(DecodeBytes(greyAlpha, kTga, image), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0x285A5A5Au);
}

// Only 256 entries of a long map are kept, the rest is passed over; a map
// longer than the data fails before anything is allocated.
TEST(TgaReader, LongAndCutMaps) {
  Bytes mapped = TgaHeader(1, 1, 0, 300, 24, 1, 1, 8, 0x20);
  for (int i = 0; i < 300; ++i) mapped.insert(mapped.end(), {uint8_t(i), 1, 2});
  // The index byte lies behind all 300 entries. A reader that stopped after 256 would take the
  // first byte of entry 256, which is 0, as the index and show blue 0 instead of 255.
  mapped.push_back(255);
  LImageBuffer image;
  ASSERT_EQ(DecodeBytes(mapped, kTga, image), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0201FFu);
  // The map claims 65535 * 4 = 262140 bytes where 40 follow.
  Bytes cut = TgaHeader(1, 1, 0, 65535, 32, 1, 1, 8, 0x20);
  cut.insert(cut.end(), 40, 0);
  EXPECT_EQ(DecodeBytes(cut, kTga, image), 2);
  // Nearly 13 GB of pixels are claimed with 100 bytes present, so the size has to be checked
  // against the data.
  Bytes huge = TgaHeader(0, 2, 0, 0, 0, 65535, 65535, 24, 0x20);
  huge.insert(huge.end(), 100, 0);
  EXPECT_EQ(DecodeBytes(huge, kTga, image), 2);
  // These have a mapped type without a map, map type 2, 32 bits with only 4 alpha bits, and the
  // unknown types 16 and 4.
  Bytes refused[] = {TgaHeader(0, 1, 0, 5, 24, 1, 1, 8, 0), TgaHeader(2, 2, 0, 0, 0, 1, 1, 24, 0),
                     TgaHeader(0, 2, 0, 0, 0, 1, 1, 32, 4), TgaHeader(0, 16, 0, 0, 0, 1, 1, 24, 0),
                     TgaHeader(0, 4, 0, 0, 0, 1, 1, 24, 0)};
  for (Bytes& b : refused) {
    // Sixteen bytes are enough for each of them, even the first with its 5 * 3 map bytes and one
    // index, so the refusal comes from the header and not from short data.
    b.insert(b.end(), 16, 0);
    EXPECT_EQ(DecodeBytes(b, kTga, image), 2);
  }
}

// The four pixel orders put the stored pixels 1 2 / 3 4 in the same place.
TEST(TgaReader, PixelOrdersAndRunsAcrossRows) {
  struct Order {
    int descriptor;
    uint8_t stored[4];
  };
  // Bit 0x20 means the top row comes first and bit 0x10 that rows run right to left. With neither,
  // the bottom row is stored first, hence 3 4 1 2.
  for (const Order& o : {Order{0x20, {1, 2, 3, 4}}, Order{0x00, {3, 4, 1, 2}}, Order{0x30, {2, 1, 4, 3}},
                         Order{0x10, {4, 3, 2, 1}}}) {
    Bytes b = TgaHeader(0, 3, 0, 0, 0, 2, 2, 8, o.descriptor);
    b.insert(b.end(), o.stored, o.stored + 4);
    LImageBuffer image;
    ASSERT_EQ(DecodeBytes(b, kTga, image), 0);
    EXPECT_EQ(PixelAt(image, 0, 0) & 0xFF, 1u) << o.descriptor;
    EXPECT_EQ(PixelAt(image, 1, 0) & 0xFF, 2u) << o.descriptor;
    EXPECT_EQ(PixelAt(image, 0, 1) & 0xFF, 3u) << o.descriptor;
    EXPECT_EQ(PixelAt(image, 1, 1) & 0xFF, 4u) << o.descriptor;
  }
  // Width 20: a raw packet of 10, then a repeat of 128 that fills the last
  // 10 of row 0 and 118 of row 1, then a raw packet of the last 2.
  Bytes rle = TgaHeader(0, 11, 0, 0, 0, 20, 7, 8, 0x20);
  // A packet byte holds the count less one, with the top bit set for a repeat: 9 is ten raw
  // pixels, 0xFF a repeat of 128, 1 two raw pixels. That is 10 + 128 + 2 = 140 = 20 * 7. The
  // repeat covers pixels 10 to 137, and 137 is column 17 of row 6.
  rle.push_back(9);
  for (int i = 0; i < 10; ++i) rle.push_back(uint8_t(i));
  rle.insert(rle.end(), {0xFF, 50, 1, 60, 61});
  LImageBuffer image;
  ASSERT_EQ(DecodeBytes(rle, kTga, image), 0);
  EXPECT_EQ(PixelAt(image, 9, 0) & 0xFF, 9u);
  EXPECT_EQ(PixelAt(image, 10, 0) & 0xFF, 50u);
  EXPECT_EQ(PixelAt(image, 17, 6) & 0xFF, 50u);
  EXPECT_EQ(PixelAt(image, 18, 6) & 0xFF, 60u);
  EXPECT_EQ(PixelAt(image, 19, 6) & 0xFF, 61u);
  // A last packet that lacks one byte must fail the whole load, not leave a picture with a missing
  // pixel.
  rle.pop_back();
  EXPECT_EQ(DecodeBytes(rle, kTga, image), 2);
}

struct TgaOut {
  int type, mapLength, entryBits, depth, descriptor;
  Bytes data;  // after header and map
};

// Saves the picture and splits the file into header fields and pixel data. A function that returns
// a value cannot use ASSERT, so a file too short for a header gives an all-zero result and the
// caller's checks fail. The data offset assumes no identification field and whole-byte map
// entries.
TgaOut WriteTga(const LImageBuffer& picture) {
  Bytes out;
  EXPECT_EQ(EncodeBytes(picture, kTga, out), 0);
  if (out.size() < 18) return {};
  TgaOut t{out[2], out[5] | out[6] << 8, out[7], out[16], out[17], {}};
  size_t mapBytes = size_t(t.mapLength) * (t.entryBits / 8);
  t.data.assign(out.begin() + 18 + mapBytes, out.end());
  return t;
}

TEST(TgaWriter, PicksTheSmallestForm) {
  LImageBuffer one;
  one.Allocate(LImageFormat(kPixelBgr24, 1, 1));
  SetPixel(one, 0, 0, 0xFF123456);
  // For one pixel the raw form takes 3 bytes, while a map would need 3 for its entry plus the
  // index.
  TgaOut t = WriteTga(one);
  EXPECT_EQ(t.type, 2);
  EXPECT_EQ(t.depth, 24);
  EXPECT_EQ(t.descriptor, 0x20);
  EXPECT_EQ(t.data, (Bytes{0x56, 0x34, 0x12}));

  LImageBuffer two;
  two.Allocate(LImageFormat(kPixelBgr24, 2, 1));
  SetPixel(two, 0, 0, 0xFF123456);
  SetPixel(two, 1, 0, 0xFF123456);
  t = WriteTga(two);
  EXPECT_EQ(t.type, 9);
  EXPECT_EQ(t.mapLength, 1);
  EXPECT_EQ(t.entryBits, 24);
  EXPECT_EQ(t.depth, 8);
  // A pair is not worth a repeat packet: 0x01 opens a raw packet of two, both with index 0.
  EXPECT_EQ(t.data, (Bytes{0x01, 0x00, 0x00}));

  LImageBuffer ten;
  ten.Allocate(LImageFormat(kPixelBgr24, 10, 1));
  for (int x = 0; x < 10; ++x) SetPixel(ten, x, 0, 0xFF123456);
  // 0x88 repeats index 0 nine times, and the tenth pixel follows as a raw packet of one, 0x00 and
  // its index. The run therefore stops one short of the end of the row.
  EXPECT_EQ(WriteTga(ten).data, (Bytes{0x88, 0x00, 0x00, 0x00}));

  // Blue sorts before red: red lies in the higher byte.
  LImageBuffer br;
  br.Allocate(LImageFormat(kPixelBgr24, 4, 1));
  // Red comes first in the picture but second in the map, since entries are ordered by colour
  // value, 0x0000FF before 0xFF0000. Map bytes are blue, green, red, so two entries fill bytes 18
  // to 23.
  for (int x = 0; x < 4; ++x) SetPixel(br, x, 0, x == 0 ? 0xFFFF0000 : 0xFF0000FF);
  Bytes out;
  ASSERT_EQ(EncodeBytes(br, kTga, out), 0);
  ASSERT_GE(out.size(), 24u);
  EXPECT_EQ(Bytes(out.begin() + 18, out.begin() + 24), (Bytes{0xFF, 0, 0, 0, 0, 0xFF}));

  LImageBuffer grey;
  grey.Allocate(LImageFormat(kPixelBgr24, 5, 1));
  // The product repeats one level in all three colour bytes: 0, 40, 80, 120, 160, with no carry
  // between them. The top byte wraps to other values, which does not matter as BGR24 stores no
  // alpha.
  for (int x = 0; x < 5; ++x) SetPixel(grey, x, 0, 0xFF010101u * uint32_t(x * 40));
  t = WriteTga(grey);
  EXPECT_EQ(t.type, 3);
  EXPECT_EQ(t.depth, 8);

  LImageBuffer many;
  MakePicture(many, kPixelBgra32, 40, 20);
  t = WriteTga(many);
  // Either true-colour form will do, raw or run-length, as the test does not fix which is smaller.
  // Descriptor 0x28 is top row first plus 8 alpha bits.
  EXPECT_TRUE(t.type == 2 || t.type == 10);
  EXPECT_EQ(t.depth, 32);
  EXPECT_EQ(t.descriptor, 0x28);
}

TEST(TgaWriter, RefusesSizesTheHeaderCannotHold) {
  LImageBuffer wide;
  // Width has 16 bits in the header, so 65536 would be stored as 0. The save must fail with
  // nothing written and a single message.
  wide.Allocate(LImageFormat(kPixelBgr24, 65536, 1));
  wide.Clear();
  Bytes out;
  RecordingSink sink;
  EXPECT_EQ(EncodeBytes(wide, kTga, out, nullptr, &sink), 2);
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0], u"The image could not be saved");
}

TEST(TgaCodec, FfmpegFilesAndOurFiles) {
  // ffmpeg packs TGA runs unless told -rle 0, so the first two cases hold the same picture in raw
  // and run-length form. The palette case from convert covers colour-mapped files.
  ExpectToolFilesMatchJudge(
      kTga, {ToolCase{"raw24.tga", "ffmpeg -y -v error -f lavfi -i testsrc=size=37x21 -frames:v 1 -rle 0 OUT"},
             ToolCase{"rle24.tga", "ffmpeg -y -v error -f lavfi -i testsrc=size=37x21 -frames:v 1 OUT"},
             ToolCase{"rle32.tga", "ffmpeg -y -v error -f lavfi -i testsrc=size=29x13 -frames:v 1 -pix_fmt bgra OUT"},
             ToolCase{"grey.tga", "ffmpeg -y -v error -f lavfi -i testsrc=size=17x8 -frames:v 1 -pix_fmt gray OUT"},
             ToolCase{"rgb555.tga", "ffmpeg -y -v error -f lavfi -i testsrc=size=17x8 -frames:v 1 -pix_fmt rgb555le OUT"},
             ToolCase{"pal.tga", "convert -size 31x9 gradient:red-blue -colors 16 -type Palette OUT"},
             ToolCase{"im_rle.tga", "convert -size 31x9 gradient:red-blue -compress RLE OUT"}});
  LImageBuffer picture;
  MakePicture(picture, kPixelBgra32, 45, 17);
  EXPECT_EQ(JudgeOfOurFile(picture, kTga, "ours32.tga", false), 0);
  MakePicture(picture, kPixelBgr24, 45, 17);
  EXPECT_EQ(JudgeOfOurFile(picture, kTga, "ours24.tga", false), 0);
  LImageBuffer flat;
  flat.Allocate(LImageFormat(kPixelBgr24, 130, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 130; ++x) SetPixel(flat, x, y, x < 70 ? 0xFF102030 : x % 3 ? 0xFF405060 : 0xFF708090);
  EXPECT_EQ(JudgeOfOurFile(flat, kTga, "oursmap.tga", false), 0);
  EXPECT_EQ(JudgeOfOurFile(flat, kTga, "oursmap_pil.tga", true), 0);
}

}  // namespace
