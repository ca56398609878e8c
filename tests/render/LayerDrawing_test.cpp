// Drawing layers by pixel format: placement, range mapping, odd offsets,
// the blend formula, and the CPU fallbacks of NV12.
#include <gtest/gtest.h>

#include "RenderTestSources.h"
#include "render/LayerBlend.h"
#include "render/LayerDrawing.h"

namespace {

// Checks the drawing functions directly on image buffers: a picture and a smaller layer are filled
// with flat values, one draw call is made, and pixels on both sides of the layer's edge are
// compared. This helper writes the value into the first plane only, so other planes keep what
// Clear left, and in BGRA the value lands in alpha as well. A failed assertion in here ends the
// helper but not the calling test.
void Fill(LImageBuffer& b, int32_t format, int32_t w, int32_t h, uint8_t value) {
  b.Allocate(LImageFormat(format, w, h));
  ASSERT_TRUE(b.EnsureCpuMemory());
  b.Clear();
  uint8_t* bits = b.GetBits();
  for (int32_t y = 0; y < h; ++y) memset(bits + y * b.stride0, value, b.rowBytes0);
}

}  // namespace

TEST(LayerDrawing, Bgr24LayerLandsCentredOpaqueOnATransparentBgraPicture) {
  LImageBuffer picture, layer;
  Fill(picture, kPixelBgra32, 1920, 1080, 0);
  Fill(layer, kPixelBgr24, 1280, 720, 77);
  ASSERT_TRUE(DrawLayerOnBgra(picture, layer));
  // The layer starts at (1920 - 1280) / 2 = 320 and (1080 - 720) / 2 = 180, and ends at column
  // 1599 and row 899. The checks sit on these corners and one pixel outside, so an error of one
  // shows.
  const uint8_t* corner = PixelAt(picture, 320, 180);
  EXPECT_EQ(corner[0], 77);
  EXPECT_EQ(corner[3], 255);
  EXPECT_EQ(PixelAt(picture, 319, 180)[3], 0);
  EXPECT_EQ(PixelAt(picture, 320, 179)[3], 0);
  EXPECT_EQ(PixelAt(picture, 1599, 899)[3], 255);
  EXPECT_EQ(PixelAt(picture, 1600, 899)[3], 0);
}

TEST(LayerDrawing, FullRangeI420MapsToLimitedRangeAtEvenOffsets) {
  LImageBuffer picture, layer;
  Fill(picture, kPixelI420, 16, 16, 50);
  layer.Allocate(LImageFormat(kPixelI420Full, 10, 10));
  ASSERT_TRUE(layer.EnsureCpuMemory());
  memset(layer.GetBits(), 0, layer.stride0 * 10);
  layer.GetBits()[1] = 255;
  memset(layer.GetPlane1Bits(), 0, layer.stride1 * 5);
  memset(layer.GetPlane2Bits(), 255, layer.stride2 * 5);
  ASSERT_TRUE(DrawLayerOnI420(picture, layer));
  // (16 - 10) / 2 = 3 is odd: luma from 4, chroma from 2.
  EXPECT_EQ(picture.GetBits()[4 * picture.stride0 + 3], 50);
  // Each chroma sample covers two luma columns and rows, so an odd luma start would split a sample
  // between layer and picture. Luma 0 becomes 16 and 255 becomes 235.
  EXPECT_EQ(picture.GetBits()[4 * picture.stride0 + 4], 16);
  EXPECT_EQ(picture.GetBits()[4 * picture.stride0 + 5], 235);
  EXPECT_EQ(picture.GetBits()[3 * picture.stride0 + 4], 50);
  EXPECT_EQ(picture.GetPlane1Bits()[2 * picture.stride1 + 2], 16);
  // Fill never wrote this plane, so 128 is the cleared neutral value and shows that the column
  // left of the layer is untouched.
  EXPECT_EQ(picture.GetPlane1Bits()[2 * picture.stride1 + 1], 128);
  // The expression comes to 246265 >> 10 = 240.
  EXPECT_EQ(picture.GetPlane2Bits()[2 * picture.stride2 + 2], (255 * 903 + 16000) >> 10);
}

TEST(LayerDrawing, BlendFollowsTheStraightAlphaFormula) {
  struct Case {
    uint8_t dst, dstAlpha, src, srcAlpha, wantColour, wantAlpha;
  };
  // Adding 1, multiplying by 257 and shifting by 16 divides by 255, rounding down: 200 * 127 + 100
  // * 128 = 38200 gives 149. Over a fully transparent pixel the colour stays 100 instead of
  // darkening towards the hidden 0, and only alpha takes the 128.
  const Case cases[] = {
      {200, 255, 100, 128, static_cast<uint8_t>(((200 * 127 + 100 * 128 + 1) * 257) >> 16), 255},
      {200, 255, 100, 0, 200, 255},
      {200, 255, 100, 255, 100, 255},
      {0, 0, 100, 128, 100, static_cast<uint8_t>(((128 * 255 + 1) * 257) >> 16)},
      {50, 100, 100, 0, 50, 100},
  };
  for (const Case& c : cases) {
    LImageBuffer picture, layer;
    Fill(picture, kPixelBgra32, 2, 2, c.dst);
    Fill(layer, kPixelBgra32, 2, 2, c.src);
    // Fill put the colour into alpha too, so alpha is set afterwards; i % 2 is the column and i /
    // 2 the row.
    for (int i = 0; i < 4; ++i) picture.GetBits()[4 * (i % 2) + (i / 2) * picture.stride0 + 3] = c.dstAlpha;
    for (int i = 0; i < 4; ++i) layer.GetBits()[4 * (i % 2) + (i / 2) * layer.stride0 + 3] = c.srcAlpha;
    ASSERT_TRUE(BlendBgraOverBgra(picture, layer));
    EXPECT_EQ(picture.GetBits()[0], c.wantColour) << int(c.dst) << " " << int(c.src) << " a" << int(c.srcAlpha);
    EXPECT_EQ(picture.GetBits()[3], c.wantAlpha);
  }
}

TEST(LayerDrawing, Nv12PictureFallsBackToI420AndNv12LayerDrawsOnBgraWithoutGpu) {
  LImageBuffer picture, layer;
  Fill(picture, kPixelNv12, 8, 8, 100);
  Fill(layer, kPixelBgr24, 4, 4, 200);
  ASSERT_TRUE(DrawLayerOnNv12(picture, layer));
  // The draw changes the picture's own format, so a caller must read format and planes again
  // afterwards.
  EXPECT_EQ(picture.format, kPixelI420);

  LImageBuffer bgra, nv12;
  Fill(bgra, kPixelBgra32, 8, 8, 0);
  Fill(nv12, kPixelNv12, 4, 4, 128);
  ASSERT_TRUE(DrawLayerOnBgra(bgra, nv12));
  EXPECT_EQ(PixelAt(bgra, 2, 2)[3], 255) << "an NV12 layer converts on the CPU instead of failing";
  EXPECT_EQ(PixelAt(bgra, 0, 0)[3], 0);
}

TEST(LayerDrawing, CopiesRefuseLayersLargerThanThePicture) {
  LImageBuffer picture, layer;
  Fill(picture, kPixelBgr24, 4, 4, 0);
  Fill(layer, kPixelBgr24, 5, 4, 1);
  // One column too many is enough for a refusal; the copy does not crop.
  EXPECT_FALSE(CopyBgr24IntoBgr24(picture, layer));
  LImageBuffer bgra;
  Fill(bgra, kPixelBgra32, 5, 5, 9);
  Fill(picture, kPixelBgra32, 4, 4, 0);
  EXPECT_TRUE(BlendBgraOverBgra(picture, bgra)) << "blends decline a larger layer with success";
  // Success from a blend therefore does not prove that anything was drawn: the picture keeps its 0
  // and takes none of the layer's 9.
  EXPECT_EQ(picture.GetBits()[0], 0);
}
