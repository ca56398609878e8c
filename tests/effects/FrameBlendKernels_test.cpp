/*
 * Checks the kernels that mix two frames or fade one, using flat images whose result can be worked
 * out by hand. Solid fills the inputs with one byte, the kernel writes to a separate output, and
 * single bytes of that output are compared. A return of 0 is success and 2 a refusal. Outputs are
 * allocated before the call, yet a YUY2 blend leaves its output as BGRA.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "effects/FrameBlendKernels.h"
#include "frame/ImageBuffer.h"

namespace {

void Solid(LImageBuffer& image, int32_t format, int32_t w, int32_t h, uint8_t byte) {
  image.Allocate(LImageFormat(format, w, h));
  ASSERT_TRUE(image.IsValid());
  std::memset(image.GetBits(), byte, image.GetDataSize());
}

}  // namespace

TEST(BlendFrames, EndsCopyTheirFrame) {
  for (int32_t format : {kPixelBgra32, kPixelBgr24, kPixelRgb565, kPixelI420}) {
    LImageBuffer a, b, out;
    Solid(a, format, 6, 4, 0x21);
    Solid(b, format, 6, 4, 0xC6);
    out.Allocate(LImageFormat(format, 6, 4));
    ASSERT_EQ(BlendFrames(out, a, b, 0.0f), 0) << format;
    EXPECT_EQ(out.GetBits()[0], 0x21) << format;
    ASSERT_EQ(BlendFrames(out, a, b, 1.0f), 0) << format;
    EXPECT_EQ(out.GetBits()[0], 0xC6) << format;
  }
}

TEST(BlendFrames, RefusalsAndTheBgraDetour) {
  LImageBuffer a, b, out;
  Solid(a, kPixelBgr24, 6, 4, 1);
  Solid(b, kPixelBgr24, 6, 5, 1);
  out.Allocate(LImageFormat(kPixelBgr24, 6, 4));
  // Refused because b has five rows and a has four; the second refusal is for a position beyond 1.
  EXPECT_EQ(BlendFrames(out, a, b, 0.5f), 2);
  Solid(b, kPixelBgr24, 6, 4, 1);
  EXPECT_EQ(BlendFrames(out, a, b, 1.5f), 2);

  LImageBuffer ya, yb, yout;
  Solid(ya, kPixelYuy2, 8, 4, 128);
  Solid(yb, kPixelYuy2, 8, 4, 128);
  yout.Allocate(LImageFormat(kPixelYuy2, 8, 4));
  ASSERT_EQ(BlendFrames(yout, ya, yb, 0.5f), 0);
  EXPECT_EQ(yout.format, kPixelBgra32);
  EXPECT_EQ(yout.width, 8);
}

TEST(BlendFrames, Rgb565PixelTruncation) {
  // Halving 31, 63 and 31 gives 15, 31 and 15, packed as 0x7BEF.
  EXPECT_EQ(LerpRgb565Pixel(0xFFFF, 0x0000, 0.5f), 0x7BEF);
  // Both products are truncated before they are added: the ones in red and blue give 0 + 0, the
  // twos in green 1 + 1.
  EXPECT_EQ(LerpRgb565Pixel(0x0841, 0x0841, 0.5f), 0x0040);
}

TEST(FadeKernels, AlphaAndWhite) {
  LImageBuffer src, out;
  Solid(src, kPixelBgra32, 3, 2, 255);
  out.Allocate(LImageFormat(kPixelBgra32, 3, 2));
  ASSERT_EQ(FadeFrameAlpha(out, src, 0.5f), 0);
  EXPECT_EQ(out.GetBits()[3], 127);
  EXPECT_EQ(out.GetBits()[0], 255);
  ASSERT_EQ(FadeFrameAlpha(out, src, 1.0f), 0);
  EXPECT_EQ(out.GetBits()[3], 0);

  LImageBuffer yuv, white;
  Solid(yuv, kPixelI420, 6, 4, 30);
  white.Allocate(LImageFormat(kPixelI420, 6, 4));
  ASSERT_EQ(FadeI420TowardWhite(white, yuv, 1.0f), 0);
  // White in YUV is full luma with both chroma planes at their neutral 128.
  EXPECT_EQ(ImagePlane(white, 0)[5], 255);
  EXPECT_EQ(ImagePlane(white, 1)[2], 128);
  EXPECT_EQ(ImagePlane(white, 2)[0], 128);
}
