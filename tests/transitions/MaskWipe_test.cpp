/*
 * Checks wipes in which a mask value decides, pixel by pixel, when the output changes from picture
 * a to picture b. A renderer loads or draws a mask for the frame size, progress becomes a low and
 * a high threshold, and the blend compares the mask with them; the tests enter at each of these
 * stages. Renderers share masks through PNG files named after type id and frame size, so tests
 * that use these files create a ScratchUserData first.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "Utf.h"
#include "transitions/MaskImageFiles.h"
#include "transitions/MaskWipeRenderer.h"
#include "transitions/TransitionTypes.h"
#include "transitions/WipeMasks.h"

namespace {

// Solid a and b with an output of the same size. Their first bytes, 10 and 200, tell them apart.
// IsA and IsB step four bytes per pixel, so they fit 32-bit frames only.
struct Frames {
  LImageBuffer a, b, out;
  Frames(int32_t w, int32_t h, int32_t format = kPixelBgra32) {
    if (format == kPixelBgra32) {
      MakeSolid(a, format, w, h, {10, 20, 30, 40});
      MakeSolid(b, format, w, h, {200, 210, 220, 230});
    } else {
      MakeSolid(a, format, w, h, {10, 20, 30});
      MakeSolid(b, format, w, h, {200, 210, 220});
    }
    MakeImage(out, format, w, h);
  }
  bool IsA(int32_t x, int32_t y) const { return PixelAt(out, x, y, 4)[0] == 10; }
  bool IsB(int32_t x, int32_t y) const { return PixelAt(out, x, y, 4)[0] == 200; }
};

uint32_t ValueAt(const LImageBuffer& mask, int32_t x, int32_t y) { return Word32(mask, x, y) & 0xFFFFFF; }

}  // namespace

TEST(MaskWipe, LeftToRightAtTheMiddle) {
  ScratchUserData data;
  Frames f(100, 10);
  LMaskWipeRenderer r(6);
  ASSERT_TRUE(RenderTransition(&r, f.out, f.a, f.b, 0.5));
  // The edge is sharp here: x 49 is already b and x 50 is still a, with no mixed column between
  // them.
  for (int32_t x = 0; x < 100; ++x) EXPECT_TRUE(x >= 50 ? f.IsA(x, 5) : f.IsB(x, 5)) << x;
  EXPECT_TRUE(Exists(data.MaskFile("v24bit_6_100_10.png")));
}

TEST(MaskWipe, RevealEndsAndSoftBand) {
  ScratchUserData data;
  Frames f(64, 8);
  LMaskWipeRenderer r(10);
  ASSERT_TRUE(RenderTransition(&r, f.out, f.a, f.b, 0.0));
  EXPECT_TRUE(SamePixels(f.out, f.a));
  ASSERT_TRUE(RenderTransition(&r, f.out, f.a, f.b, 1.0));
  EXPECT_TRUE(SamePixels(f.out, f.b));

  uint32_t low = 0, high = 0;
  LMaskWipeRenderer::Thresholds(0.5, 0x0A0A0A, &low, &high);
  // The range is widened by the band so that the whole band can pass: at 0.5, high is (16777215 +
  // 657930) / 2, rounded to 8717573, and low is 8059643.
  EXPECT_EQ(high, static_cast<uint32_t>((0xFFFFFF + 0x0A0A0A) * 0.5 + 0.5));
  EXPECT_EQ(low, high - 0x0A0A0A);
  // A mask value inside the band mixes a and b.
  LImageBuffer mask;
  MakeImage(mask, kPixelBgra32, 64, 8);
  for (int32_t y = 0; y < 8; ++y) {
    // 0x050505 is half of the band width 0x0A0A0A, so every pixel falls midway between low and
    // high.
    for (int32_t x = 0; x < 64; ++x) reinterpret_cast<uint32_t*>(mask.GetBits() + y * mask.stride0)[x] = MaskWordOf(low + 0x050505);
  }
  ASSERT_TRUE(MaskWipeBlend(f.out, f.a, f.b, mask, low, high));
  const uint8_t blue = PixelAt(f.out, 3, 3, 4)[0];
  EXPECT_GT(blue, 10);
  EXPECT_LT(blue, 200);
}

TEST(MaskWipe, RadialStartsAboveTheCentre) {
  LImageBuffer mask;
  MakeImage(mask, kPixelBgra32, 101, 101);
  ASSERT_TRUE(DrawWipeMask(18, mask));
  EXPECT_EQ(ValueAt(mask, 50, 10), 0u);
  // Straight below the centre at (50, 50), half a turn later, the value is about half of full
  // scale.
  EXPECT_NEAR(static_cast<double>(ValueAt(mask, 50, 90)), 0x7FFFFF, 0x1000);
}

TEST(MaskWipe, EveryDrawnMaskSpansTheRange) {
  ScratchUserData data;
  for (int32_t id : {4, 5, 7, 8, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 37, 38, 39}) {
    LMaskWipeRenderer r(id);
    ASSERT_TRUE(r.BuildMask(LImageFormat(kPixelBgra32, 48, 27))) << id;
    uint32_t lo = 0xFFFFFF, hi = 0;
    for (int32_t y = 0; y < 27; ++y) {
      for (int32_t x = 0; x < 48; ++x) {
        lo = std::min(lo, ValueAt(r.Mask(), x, y));
        hi = std::max(hi, ValueAt(r.Mask(), x, y));
      }
    }
    // The bounds are loose, an eighth and three quarters of full scale, so a small mask need not
    // hit both extremes exactly.
    EXPECT_LT(lo, 0x200000u) << id;
    EXPECT_GT(hi, 0xC00000u) << id;
  }
}

TEST(MaskWipe, OtherFormats) {
  ScratchUserData data;
  Frames f24(20, 4, kPixelBgr24);
  LMaskWipeRenderer r(6);
  ASSERT_TRUE(RenderTransition(&r, f24.out, f24.a, f24.b, 0.5));
  EXPECT_EQ(PixelAt(f24.out, 19, 0, 3)[0], 10);
  EXPECT_EQ(PixelAt(f24.out, 0, 0, 3)[0], 200);
  Frames f6(20, 4, kPixelRgb24);
  EXPECT_FALSE(RenderTransition(&r, f6.out, f6.a, f6.b, 0.5));
  // RGB565: a full-white pixel and black mix half way in the band.
  LImageBuffer a, b, out, mask;
  MakeSolid(a, kPixelRgb565, 2, 1, {0xFF, 0xFF});
  MakeSolid(b, kPixelRgb565, 2, 1, {0, 0});
  MakeImage(out, kPixelRgb565, 2, 1);
  MakeImage(mask, kPixelBgra32, 2, 1);
  reinterpret_cast<uint32_t*>(mask.GetBits())[0] = MaskWordOf(150);
  reinterpret_cast<uint32_t*>(mask.GetBits())[1] = MaskWordOf(150);
  ASSERT_TRUE(MaskWipeBlend(out, a, b, mask, 100, 200));
  // 150 is midway between 100 and 200. Half of 31 is 15.5 and half of 63 is 31.5; both round up,
  // giving 16, 32 and 16.
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(ImagePlane(out, 0))[0], (16 << 11) | (32 << 5) | 16);
}

TEST(MaskWipe, CacheFileOfAnotherSizeIsReplaced) {
  ScratchUserData data;
  LImageBuffer small;
  // A 640 x 480 picture is stored under the 1280 x 720 name, so the builder has to check the size
  // of what it loads and not rely on the name.
  MakePattern(small, 640, 480, 3);
  char16_t folder[260];
  ASSERT_TRUE(GetTransitionMaskFolder(folder));  // makes the folder
  std::string path = data.MaskFile("v24bit_22_1280_720.png");
  ASSERT_TRUE(SaveMaskPng(small, U16(path).c_str()));
  LMaskWipeRenderer r(22);
  ASSERT_TRUE(r.BuildMask(LImageFormat(kPixelBgra32, 1280, 720)));
  LImageBuffer back;
  ASSERT_TRUE(LoadMaskPicture(back, U16(path).c_str()));
  EXPECT_EQ(back.width, 1280);
  EXPECT_EQ(back.height, 720);
  // A second renderer reads the same mask from the cache.
  LMaskWipeRenderer again(22);
  ASSERT_TRUE(again.BuildMask(LImageFormat(kPixelBgra32, 1280, 720)));
  EXPECT_TRUE(SamePixels(again.Mask(), r.Mask()));
}

TEST(MaskWipe, MaskFollowsTheFrameSize) {
  ScratchUserData data;
  Frames big(40, 20), small(10, 6);
  LMaskWipeRenderer r(25);
  ASSERT_TRUE(RenderTransition(&r, big.out, big.a, big.b, 0.3));
  // The same renderer must give up its 40 x 20 mask here, as it would not match the 10 x 6 frame.
  ASSERT_TRUE(RenderTransition(&r, small.out, small.a, small.b, 0.3));
  EXPECT_EQ(r.Mask().width, 10);
  EXPECT_EQ(r.Mask().height, 6);
}

TEST(MaskWipe, CacheFilesPassPngcheck) {
  if (std::system("command -v pngcheck >/dev/null 2>&1") != 0) GTEST_SKIP() << "pngcheck is not installed";
  ScratchUserData data;
  for (int32_t id : {26, 37}) {
    LMaskWipeRenderer r(id);
    ASSERT_TRUE(r.BuildMask(LImageFormat(kPixelBgra32, 96, 54)));
    std::string file = data.MaskFile("v24bit_" + std::to_string(id) + "_96_54.png");
    ASSERT_TRUE(Exists(file));
    EXPECT_EQ(std::system(("pngcheck -q '" + file + "' >/dev/null").c_str()), 0) << file;
  }
}

TEST(MaskWipe, OversizedPictureRefusedBeforeDecoding) {
  ScratchFolder folder;
  // The explicit length 33 is needed because the text holds zero bytes; the plain constructor
  // would stop at the first one.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0\0\0\0\0", 33);
  WriteBytes(folder.Native("huge.png"), png);
  LImageBuffer picture;
  EXPECT_FALSE(LoadMaskPicture(picture, folder.Path("huge.png").c_str()));
  EXPECT_FALSE(picture.IsValid());
}

TEST(MaskWipe, RandomMasksRepeatWithoutTheCache) {
  ScratchUserData data;
  for (int32_t id : {30, 37, 38, 39}) {
    LMaskWipeRenderer first(id);
    ASSERT_TRUE(first.BuildMask(LImageFormat(kPixelBgra32, 40, 30)));
    const std::string name = "v24bit_" + std::to_string(id) + "_40_30.png";
    // A result of 0 shows that the first build did write the file, and removing it keeps the
    // second from simply reading the mask back.
    ASSERT_EQ(std::remove(data.MaskFile(name).c_str()), 0);
    LMaskWipeRenderer second(id);
    ASSERT_TRUE(second.BuildMask(LImageFormat(kPixelBgra32, 40, 30)));
    EXPECT_TRUE(SamePixels(first.Mask(), second.Mask())) << id;
  }
  // Only finished cache files are left in the folder.
  std::vector<std::string> names = FolderNames(data.MaskFile(""));
  // The whole listing is compared, so a leftover temporary file would fail the test too.
  EXPECT_EQ(names, (std::vector<std::string>{"v24bit_30_40_30.png", "v24bit_37_40_30.png", "v24bit_38_40_30.png",
                                             "v24bit_39_40_30.png"}));
}
