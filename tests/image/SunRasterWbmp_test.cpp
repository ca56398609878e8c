// Sun raster and WBMP: row lengths, colour maps, byte runs across rows,
// multi-byte integers, the dithering writer, the sizes refused, and files
// that netpbm and ffmpeg make or read back.
#include "RasterTestSupport.h"

namespace {

constexpr int32_t kRas = 18;
constexpr int32_t kWbmp = 38;

// The header is eight 32-bit words, most significant byte first, so the map starts at byte 32 and
// the data right after it. Both length words come from the vectors passed in; a test that needs a
// false length has to patch the finished bytes, as longMap does.
Bytes SunRaster(uint32_t w, uint32_t h, uint32_t depth, uint32_t type, uint32_t mapType, const Bytes& map,
                const Bytes& data) {
  Bytes b;
  for (uint32_t v : {0x59A66A95u, w, h, depth, uint32_t(data.size()), type, mapType, uint32_t(map.size())}) PutBE(b, v, 4);
  b.insert(b.end(), map.begin(), map.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(SunRasterReader, RowsMapsAndRuns) {
  LImageBuffer image;
  int32_t depth = 0;
  // Width 17 at one bit: 4-byte rows.
  ASSERT_EQ(DecodeBytes(SunRaster(17, 2, 1, 1, 0, {}, {0x80, 0, 0x80, 0xFF, 0, 0, 0, 0}), kRas, image, &depth), 0);
  // A set bit is black. The fourth byte, 0xFF, is row padding: with rows taken as 3 bytes it would
  // become the start of row 1 and turn pixel (0,1) black.
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF000000u);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(image, 16, 0), 0xFF000000u);
  EXPECT_EQ(PixelAt(image, 0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(depth, 24);
  // A 768-byte map: index 5 takes map[5], map[261], map[517].
  Bytes map(768, 0);
  map[5] = 0x11, map[261] = 0x22, map[517] = 0x33;
  ASSERT_EQ(DecodeBytes(SunRaster(2, 1, 8, 1, 1, map, {5, 0}), kRas, image), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF112233u);
  // Byte runs: 80 00 is one 0x80; 80 04 07 gives five 07s across the row
  // end (rows of 4 bytes at width 3).
  ASSERT_EQ(DecodeBytes(SunRaster(3, 2, 8, 2, 0, {}, {0x80, 0x00, 1, 0x80, 0x04, 0x07, 9}), kRas, image), 0);
  // The seven bytes expand to 80 01 07 07 | 07 07 07 09, two rows of 4. The fourth byte of each
  // row is padding, so the run fills pixel 2 and the pad of row 0 and then all of row 1, and the
  // 09 is never seen.
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF808080u);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF010101u);
  EXPECT_EQ(PixelAt(image, 2, 0), 0xFF070707u);
  EXPECT_EQ(PixelAt(image, 2, 1), 0xFF070707u);
  // 32 bits: BGRA32 with the file's bytes, reporting 24.
  ASSERT_EQ(DecodeBytes(SunRaster(1, 1, 32, 1, 0, {}, {1, 2, 3, 4}), kRas, image, &depth), 0);
  EXPECT_EQ(image.format, kPixelBgra32);
  EXPECT_EQ(PixelAt(image, 0, 0), 0x04030201u);
  EXPECT_EQ(depth, 24);
}

TEST(SunRasterReader, RefusedHeadersAndBounds) {
  LImageBuffer image;
  const Bytes data(64, 0);
  // In order: an unknown map type, a 3-byte map on a 24-bit picture, depth 4, type 4, and three
  // sizes too large. 30000 x 30000 at 3 bytes is 2,700,000,000 bytes, past a signed 32-bit count.
  // It is tried plain and with runs, because the length of run data does not show the size of the
  // picture.
  for (Bytes b : {SunRaster(2, 2, 8, 1, 2, {}, data), SunRaster(2, 2, 24, 1, 1, {1, 2, 3}, data),
                  SunRaster(2, 2, 4, 1, 0, {}, data), SunRaster(2, 2, 8, 4, 0, {}, data),
                  SunRaster(0x7FFFFFFF, 0x7FFFFFFF, 32, 1, 0, {}, data), SunRaster(30000, 30000, 24, 1, 0, {}, data),
                  SunRaster(30000, 30000, 24, 2, 0, {}, data)}) {
    EXPECT_EQ(DecodeBytes(b, kRas, image), 2);
  }
  // A map longer than the data is refused before it is held.
  Bytes longMap = SunRaster(1, 1, 8, 1, 1, {}, data);
  // Bytes 28 to 31 hold the map length, which becomes 0x7FFFFFF0 while only 64 bytes follow the
  // header.
  longMap[31] = 0xF0, longMap[30] = 0xFF, longMap[29] = 0xFF, longMap[28] = 0x7F;
  EXPECT_EQ(DecodeBytes(longMap, kRas, image), 2);
  Bytes bad = SunRaster(1, 1, 8, 1, 0, {}, data);
  bad[0] = 0x58;
  EXPECT_EQ(DecodeBytes(bad, kRas, image), 2);
  // Five rows of 15 + 1 bytes need 80 bytes, and only 3 are there. Short plain data is an error,
  // not a partly filled picture.
  EXPECT_EQ(DecodeBytes(SunRaster(5, 5, 24, 1, 0, {}, {1, 2, 3}), kRas, image), 2);
}

TEST(SunRasterCodec, NetpbmAndFfmpeg) {
  // The widths give rows of an odd byte count, such as 37 * 3 = 111 or 21 bits in 3 bytes, so a
  // reader that forgets the pad byte drifts further with each row.
  ExpectToolFilesMatchJudge(
      kRas, {ToolCase{"rle24.ras", "ffmpeg -v error -y -f lavfi -i testsrc=size=37x21 -frames:v 1 -f rawvideo -pix_fmt rgb24 - | rawtoppm 37 21 | pnmtorast -rle > OUT"},
             ToolCase{"rle8.ras", "ppmmake rgb:20/90/c0 13 7 | pnmtorast -rle > OUT"},
             ToolCase{"grey.ras", "pgmramp -lr 19 5 | pnmtorast -standard > OUT"},
             ToolCase{"mono.ras", "pbmmake -g 21 6 | pnmtorast > OUT"},
             ToolCase{"ff.ras", "ffmpeg -v error -y -f lavfi -i testsrc=size=29x9 -frames:v 1 -pix_fmt bgr24 OUT"}});
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 45, 17);
  EXPECT_EQ(JudgeOfOurFile(picture, kRas, "ours.ras", false), 0);
  Bytes out;
  LImageBuffer narrow;
  MakePicture(narrow, kPixelBgra32, 1, 2);
  ASSERT_EQ(EncodeBytes(narrow, kRas, out), 0);
  EXPECT_EQ(out.size(), 32u + 2 * 4);
  EXPECT_EQ(out[15], 24);
  EXPECT_EQ(out[19], 8);  // the data length: two rows of 3 + 1 bytes
  EXPECT_EQ(out[23], 1);
}

TEST(WbmpReader, IntegersAndHeader) {
  LImageBuffer image;
  int32_t depth = 0;
  // Width 0x81 0x00 is 1 * 128 + 0 = 128: the high bit says that another byte follows, and each
  // byte adds 7 bits. A row is then 16 bytes, the first at index 5. Here a set bit is white, the
  // reverse of Sun raster.
  Bytes wide{0, 0, 0x81, 0x00, 1};
  wide.insert(wide.end(), 16, 0);
  wide[5] = 0x80;
  ASSERT_EQ(DecodeBytes(wide, kWbmp, image, &depth), 0);
  EXPECT_EQ(image.width, 128);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF000000u);
  EXPECT_EQ(depth, 1);
  // In order: a second byte that is not 0, a type other than 0, a width that breaks off, 3 data
  // bytes where 10 x 2 needs 4, and a width of 0x7FFFFFFF with 2 bytes of data.
  for (Bytes b : {Bytes{0, 0x80, 1, 1, 0}, Bytes{1, 0, 1, 1, 0}, Bytes{0, 0, 0x81}, Bytes{0, 0, 10, 2, 0, 0, 0},
                  Bytes{0, 0, 0x87, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0}}) {
    EXPECT_EQ(DecodeBytes(b, kWbmp, image), 2);
  }
}

TEST(WbmpWriter, HeaderRowsAndDither) {
  LImageBuffer image;
  image.Allocate(LImageFormat(kPixelBgr24, 300, 2));
  for (int x = 0; x < 300; ++x) {
    SetPixel(image, x, 0, x < 150 ? 0xFFFFFFFF : 0xFF000000);
    SetPixel(image, x, 1, 0xFF808080);
  }
  Bytes out;
  ASSERT_EQ(EncodeBytes(image, kWbmp, out), 0);
  // 300 is 2 * 128 + 44, written as 0x82 0x2C, which makes the header 5 bytes. 300 bits take 38
  // bytes a row, with 4 bits left over.
  ASSERT_EQ(out.size(), 5u + 2 * 38);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{0, 0, 0x82, 0x2C, 2}));
  EXPECT_EQ(out[5], 0xFF);
  EXPECT_EQ(out[5 + 18], 0xFC);  // pixels 144-149 white, the rest black
  EXPECT_EQ(out[5 + 37], 0x00);  // padding bits stay 0
  // Mid-grey comes out near half white.
  int white = 0;
  // Row 1 starts at 5 + 38. Its first 37 bytes hold 296 pixels and the upper half of the last byte
  // the other 4. Grey 128 should give about 150 white pixels of 300; the wide limits leave the
  // dither pattern free.
  for (int i = 0; i < 37; ++i) white += __builtin_popcount(out[5 + 38 + i]);
  white += __builtin_popcount(out[5 + 38 + 37] & 0xF0);
  EXPECT_GT(white, 100);
  EXPECT_LT(white, 200);
  std::string path = TestDir() + "/ours.wbmp";
  WriteFileBytes(path, out);
  ASSERT_TRUE(RunTool("sh -c \"wbmptopbm '" + path + "' > '" + path + ".pbm'\""));
  LImageBuffer viaNetpbm, ours;
  ASSERT_EQ(DecodeBytes(ReadFileBytes(path + ".pbm"), 14, viaNetpbm), 0);
  ASSERT_EQ(DecodeBytes(out, kWbmp, ours), 0);
  // PBM stores black as 1 and WBMP stores white as 1, so swapped colours on either side would show
  // here.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 300; ++x) ASSERT_EQ(PixelAt(viaNetpbm, x, y), PixelAt(ours, x, y)) << x << " " << y;
}

TEST(WbmpReader, NetpbmFiles) {
  std::string path = ToolFixture("netpbm.wbmp", "pbmmake -g 21 6 | pbmtowbmp > OUT");
  std::string pbm = ToolFixture("netpbm.pbm", "pbmmake -g 21 6 > OUT");
  LImageBuffer ours, reference;
  ASSERT_EQ(DecodeBytes(ReadFileBytes(path), kWbmp, ours), 0);
  ASSERT_EQ(DecodeBytes(ReadFileBytes(pbm), 14, reference), 0);
  ASSERT_EQ(ours.width, 21);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 21; ++x) EXPECT_EQ(PixelAt(ours, x, y), PixelAt(reference, x, y));
}

}  // namespace
