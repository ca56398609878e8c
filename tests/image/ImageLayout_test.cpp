// Joins, stereoscopic layouts, alpha routines and drawing onto a surface;
// ffmpeg's stereo3d filter judges the split and the red-cyan anaglyph.
#include <cstring>

#include "ImageTestSupport.h"
#include "ScratchFolder.h"
#include "frame/ImageScaling.h"
#include "frame/PixelCursor.h"
#include "frame/RotateCropFilter.h"
#include "image/PixelCopies.h"
#include "image/layout/AlphaRoutines.h"
#include "image/layout/ImageDrawing.h"
#include "image/layout/ImageJoins.h"
#include "image/layout/StereoFrames.h"
#include "platform/DrawingSurface.h"

namespace {

void Solid(LImageBuffer& image, int32_t format, int w, int h, const uint8_t bgra[4]) {
  image.Allocate(LImageFormat(format, w, h));
  const int bpp = format == kPixelBgra32 ? 4 : 3;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) std::memcpy(image.GetBits() + image.stride0 * y + bpp * x, bgra, bpp);
  }
}

const uint8_t* At(LImageBuffer& image, int x, int y, int bpp = 4) {
  return image.GetBits() + image.stride0 * y + bpp * x;
}

// Writes BGRA32 rows as raw RGB24 for ffmpeg, and reads its RGB24 back.
void WriteRgb24(const std::string& path, LImageBuffer& image) {
  Bytes out;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = At(image, x, y);
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
  }
  WriteFileBytes(path, out);
}

Bytes Rgb24Of(LImageBuffer& image) {
  Bytes out;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = At(image, x, y);
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
  }
  return out;
}

}  // namespace

TEST(ImageJoins, SideBySideKeepsPaddingAndRefusesWrongWidths) {
  LImageBuffer left;
  LImageBuffer right;
  MakePicture(left, kPixelBgr24, 641, 480);
  MakePicture(right, kPixelBgr24, 641, 480);
  ASSERT_EQ(left.stride0, 1924u);
  LImageBuffer joined;
  joined.Allocate(LImageFormat(kPixelBgr24, 1282, 480), 3848);
  ASSERT_TRUE(joined.IsValid());
  std::memset(joined.GetBits(), 0xAB, joined.stride0 * 480);
  JoinSideBySide(joined, left, right);
  for (int y : {0, 239, 479}) {
    const uint8_t* row = joined.GetBits() + joined.stride0 * y;
    EXPECT_EQ(std::memcmp(row, left.GetBits() + left.stride0 * y, 1923), 0);
    EXPECT_EQ(std::memcmp(row + 1923, right.GetBits() + right.stride0 * y, 1923), 0);
    EXPECT_EQ(row[3846], 0xAB);
    EXPECT_EQ(row[3847], 0xAB);
  }

  LImageBuffer narrow;
  narrow.Allocate(LImageFormat(kPixelBgr24, 1281, 480));
  std::memset(narrow.GetBits(), 0x11, narrow.stride0 * 480);
  JoinSideBySide(narrow, left, right);
  EXPECT_EQ(narrow.GetBits()[0], 0x11);

  LImageBuffer top;
  LImageBuffer bottom;
  top.Allocate(LImageFormat(kPixelI420, 1920, 1080));
  bottom.Allocate(LImageFormat(kPixelI420, 1920, 1080));
  std::memset(top.GetBits(), 10, top.GetDataSize());
  std::memset(bottom.GetBits(), 200, bottom.GetDataSize());
  LImageBuffer stacked;
  stacked.Allocate(LImageFormat(kPixelI420, 1920, 2160));
  JoinOverUnder(stacked, top, bottom);
  EXPECT_EQ(stacked.GetBits()[stacked.stride0 * 1079], 10);
  EXPECT_EQ(stacked.GetBits()[stacked.stride0 * 1080], 200);
  EXPECT_EQ(stacked.GetPlane1Bits()[stacked.stride1 * 539], 10);
  EXPECT_EQ(stacked.GetPlane1Bits()[stacked.stride1 * 540], 200);
  EXPECT_EQ(stacked.GetPlane2Bits()[stacked.stride2 * 1079], 200);
}

TEST(StereoFrames, SplitJoinAndNames) {
  LImageBuffer frame;
  MakePicture(frame, kPixelBgra32, 1920, 1080);
  LImageBuffer left;
  LImageBuffer right;
  ASSERT_TRUE(SplitStereoFrame({1, 3}, frame, left, right));
  EXPECT_EQ(left.width, 960);
  EXPECT_EQ(left.height, 1080);
  EXPECT_EQ(std::memcmp(At(left, 0, 5), At(frame, 0, 5), 4 * 960), 0);
  EXPECT_EQ(std::memcmp(At(right, 0, 5), At(frame, 960, 5), 4 * 960), 0);

  LImageBuffer tall;
  MakePicture(tall, kPixelBgra32, 64, 1081);
  ASSERT_TRUE(SplitStereoFrame({1, 5}, tall, left, right));
  EXPECT_EQ(left.height, 540);
  EXPECT_EQ(std::memcmp(At(right, 0, 539), At(tall, 0, 1079), 4 * 64), 0);

  LImageBuffer a;
  LImageBuffer b;
  MakePicture(a, kPixelBgra32, 960, 1080);
  MakePicture(b, kPixelBgra32, 960, 1080);
  At(b, 0, 0);
  const_cast<uint8_t*>(At(b, 0, 0))[0] ^= 0xFF;
  LImageBuffer joined;
  ASSERT_TRUE(JoinStereoFrame({4, 0}, joined, a, b));
  EXPECT_EQ(joined.width, 960);
  EXPECT_EQ(joined.height, 2160);
  EXPECT_EQ(At(joined, 0, 0)[0], At(b, 0, 0)[0]);
  EXPECT_EQ(std::memcmp(At(joined, 0, 1080), At(a, 0, 0), 4 * 960), 0);

  const uint8_t red[4] = {0, 0, 255, 255};
  const uint8_t blue[4] = {255, 0, 0, 255};
  LImageBuffer redLeft;
  LImageBuffer blueRight;
  Solid(redLeft, kPixelBgra32, 8, 4, red);
  Solid(blueRight, kPixelBgra32, 8, 4, blue);
  ASSERT_TRUE(JoinStereoFrame({7, 0}, joined, redLeft, blueRight));
  EXPECT_EQ(At(joined, 3, 2)[0], 255);
  EXPECT_EQ(At(joined, 3, 2)[1], 0);
  EXPECT_EQ(At(joined, 3, 2)[2], 255);
  EXPECT_FALSE(JoinStereoFrame({8, 0}, joined, redLeft, blueRight));

  EXPECT_EQ(std::u16string(GetStereoLayoutName(0)), u"Disable 3D");
  EXPECT_EQ(std::u16string(GetStereoLayoutName(1)), u"");
  EXPECT_EQ(std::u16string(GetStereoLayoutName(2)), u"");
  EXPECT_EQ(std::u16string(GetStereoLayoutName(8)), u"Anaglyph Image, Red-Cyan");
}

TEST(StereoFrames, SynthesisWidensByOnePercent) {
  LImageBuffer flat;
  MakePicture(flat, kPixelBgra32, 1920, 8);
  LImageBuffer left;
  LImageBuffer right;
  ASSERT_TRUE(SplitStereoFrame({1, 0}, flat, left, right));
  EXPECT_EQ(left.width, 1920);
  EXPECT_EQ(right.width, 1920);
  LImageBuffer wide;
  wide.Allocate(LImageFormat(kPixelBgra32, 1939, 8));
  ASSERT_TRUE(ScaleImageToSize(wide, flat));
  for (int y : {0, 7}) {
    EXPECT_EQ(std::memcmp(At(left, 0, y), At(wide, 9, y), 4 * 1920), 0);
    EXPECT_EQ(std::memcmp(At(right, 0, y), At(wide, 0, y), 4 * 1920), 0);
  }
}

TEST(StereoFrames, SplitAndRedCyanEqualFfmpegStereo3d) {
  ScratchFolder folder;
  LImageBuffer frame;
  MakePicture(frame, kPixelBgra32, 64, 24);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 64; ++x) const_cast<uint8_t*>(At(frame, x, y))[3] = 255;
  }
  const std::string in = folder.Native("sbs.rgb");
  WriteRgb24(in, frame);
  const std::string ff = "ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s 64x24 -i '" + in + "' -vf stereo3d=sbsl:";
  ASSERT_TRUE(RunTool(ff + "ml -f rawvideo -pix_fmt rgb24 '" + folder.Native("ml.rgb") + "'"));
  ASSERT_TRUE(RunTool(ff + "arcc -f rawvideo -pix_fmt rgb24 '" + folder.Native("arcc.rgb") + "'"));

  LImageBuffer left;
  LImageBuffer right;
  ASSERT_TRUE(SplitStereoFrame({1, 3}, frame, left, right));
  EXPECT_EQ(Rgb24Of(left), ReadFileBytes(folder.Native("ml.rgb")));
  LImageBuffer anaglyph;
  ASSERT_TRUE(JoinStereoFrame({7, 3}, anaglyph, left, right));
  EXPECT_EQ(Rgb24Of(anaglyph), ReadFileBytes(folder.Native("arcc.rgb")));
}

TEST(AlphaRoutines, FlattenSetCopyAndTest) {
  const uint8_t half[4] = {200, 100, 50, 128};
  LImageBuffer image;
  Solid(image, kPixelBgra32, 3, 2, half);
  uint8_t* p = image.GetBits();
  p[4] = 9, p[5] = 8, p[6] = 7, p[7] = 255;
  p[8] = 9, p[9] = 8, p[10] = 7, p[11] = 0;
  ASSERT_EQ(FlattenAlphaOntoBlack(image), 0);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 12), (std::vector<uint8_t>{100, 50, 25, 255, 9, 8, 7, 255, 0, 0, 0, 255}));

  LImageBuffer sixteen;
  sixteen.Allocate(LImageFormat(kPixelArgb1555, 2, 1));
  uint8_t* q = sixteen.GetBits();
  q[0] = 0xFF, q[1] = 0x7F, q[2] = 0x23, q[3] = 0x81;
  ASSERT_EQ(FlattenAlphaOntoBlack(sixteen), 0);
  EXPECT_EQ(q[0] | (q[1] << 8), 0x8000);
  EXPECT_EQ(q[2] | (q[3] << 8), 0x8123);
  SetAlphaBit16(sixteen, 127);
  EXPECT_EQ(q[3] & 0x80, 0);
  SetAlphaBit16(sixteen, 128);
  EXPECT_EQ(q[1] & 0x80, 0x80);

  LImageBuffer bgr;
  MakePicture(bgr, kPixelBgr24, 4, 4);
  const std::vector<uint8_t> before(bgr.GetBits(), bgr.GetBits() + bgr.stride0 * 4);
  EXPECT_EQ(FlattenAlphaOntoBlack(bgr), 0);
  EXPECT_EQ(std::vector<uint8_t>(bgr.GetBits(), bgr.GetBits() + bgr.stride0 * 4), before);
  uint8_t alpha = 0;
  EXPECT_TRUE(GetUniformAlpha(bgr, &alpha));
  EXPECT_EQ(alpha, 255);

  const uint8_t opaque[4] = {1, 2, 3, 77};
  LImageBuffer uniform;
  Solid(uniform, kPixelBgra32, 5, 5, opaque);
  EXPECT_TRUE(IsAlpha32Uniform(uniform, &alpha));
  EXPECT_EQ(alpha, 77);
  uniform.GetBits()[uniform.stride0 * 4 + 4 * 4 + 3] = 78;
  EXPECT_FALSE(IsAlpha32Uniform(uniform, &alpha));
  SetImageAlpha(uniform, 9);
  EXPECT_TRUE(GetUniformAlpha(uniform, &alpha));
  EXPECT_EQ(alpha, 9);
  CopyImageAlphaFrom(uniform, sixteen);  // sizes differ: nothing happens
  EXPECT_EQ(uniform.GetBits()[3], 9);

  uint32_t row[9];
  for (uint32_t& v : row) v = 0xFFFF0000;
  row[8] = 0xFF00FF00;
  uint16_t packed[9];
  PackBgraRowToRgb565(packed, row, 9);
  EXPECT_EQ(packed[0], 0xF800);
  EXPECT_EQ(packed[8], 0x07E0);
}

TEST(ImageDrawing, AlphaBlendAndClippedRegions) {
  const uint8_t background[4] = {10, 20, 30, 255};
  LImageBuffer screen;
  Solid(screen, kPixelBgra32, 16, 8, background);
  LSurfaceImage target{screen.GetBits(), 16, 8, static_cast<int64_t>(screen.stride0), kSurfaceStraightBgra};
  const std::vector<uint8_t> before(screen.GetBits(), screen.GetBits() + screen.stride0 * 8);

  LImageBuffer picture;
  MakePicture(picture, kPixelBgra32, 6, 5);
  SetImageAlpha(picture, 0);
  AlphaDrawImageToDC(target, picture, 3, 2);
  EXPECT_EQ(std::vector<uint8_t>(screen.GetBits(), screen.GetBits() + screen.stride0 * 8), before);

  SetImageAlpha(picture, 255);
  AlphaDrawImageToDC(target, picture, 3, 2);
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(std::memcmp(At(screen, 3, 2 + y), At(picture, 0, y), 4 * 6), 0) << y;
  }

  // A region reaching past the image's right edge draws only its columns.
  Solid(screen, kPixelBgra32, 16, 8, background);
  DrawImageRegionToDC(target, picture, 0, 0, 4, 10, 5);
  EXPECT_EQ(std::memcmp(At(screen, 0, 1), At(picture, 4, 1), 4 * 2), 0);
  EXPECT_EQ(std::memcmp(At(screen, 2, 1), background, 4), 0);
  DrawImageRegionToDC(target, picture, 0, 0, 9, 3, 5);
  EXPECT_EQ(std::memcmp(At(screen, 2, 1), background, 4), 0);

  // An image partly off the surface is cut at its edges.
  DrawImageToDC(target, picture, 13, 6);
  EXPECT_EQ(std::memcmp(At(screen, 13, 7), At(picture, 0, 1), 4 * 3), 0);
}

TEST(FlattenToBgr24, AlphaOverABackground) {
  struct Case {
    int32_t format;
    uint8_t pixel[4];
    int32_t background;
    uint8_t expected[3];
  } cases[] = {
      {kPixelBgra32, {10, 20, 30, 255}, 0xFFFFFF, {10, 20, 30}},
      {kPixelBgra32, {10, 20, 30, 0}, 0x102030, {0x30, 0x20, 0x10}},
      {kPixelBgra32, {0, 0, 0, 128}, 0xFFFFFF, {127, 127, 127}},
      {kPixelRgba32, {200, 0, 0, 255}, 0, {0, 0, 200}},
      {kPixelArgb1555, {0xFF, 0x7F, 0, 0}, 0, {0, 0, 0}},
      {kPixelArgb1555, {0xFF, 0xFF, 0, 0}, 0, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    LImageBuffer source;
    source.Allocate(LImageFormat(c.format, 1, 1));
    std::memcpy(source.GetBits(), c.pixel, c.format == kPixelArgb1555 ? 2 : 4);
    LImageBuffer flat;
    ASSERT_TRUE(FlattenToBgr24(source, flat, c.background)) << c.format;
    EXPECT_EQ(std::vector<uint8_t>(flat.GetBits(), flat.GetBits() + 3),
              std::vector<uint8_t>(c.expected, c.expected + 3))
        << c.format << " " << int(c.pixel[3]);
  }
}
