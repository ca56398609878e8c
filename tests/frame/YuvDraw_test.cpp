// Pictures drawn into I420 frames: placement on the even grid, untouched
// surroundings, the alpha rules, and agreement with libswscale's BT.601
// limited-range bgr24 to yuv420p on pictures of uniform 2 x 2 blocks.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <vector>

#include "frame/ImageBuffer.h"
#include "frame/YuvDraw.h"

namespace {

void Picture(LImageBuffer& image, int32_t format, int32_t w, int32_t h, uint8_t alpha = 255) {
  image.Allocate(LImageFormat(format, w, h));
  const int32_t n = format == kPixelBgr24 ? 3 : 4;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Rows are stepped by stride0, which may be larger than w * n.
      uint8_t* p = image.GetBits() + y * image.stride0 + x * n;
      // Uniform 2 x 2 blocks, so that block chroma equals pixel chroma.
      p[0] = uint8_t((x / 2) * 37 + (y / 2) * 11), p[1] = uint8_t((x / 2) * 5 + (y / 2) * 53), p[2] = uint8_t((x / 2) * 91);
      if (n == 4) p[3] = alpha;
    }
}

// Each plane gets a value of its own, so a test can tell untouched samples from drawn ones. Chroma
// rows round up: a height of 9 has 5.
void Frame(LImageBuffer& frame, int32_t w, int32_t h) {
  frame.Allocate(LImageFormat(kPixelI420, w, h));
  std::memset(frame.GetBits(), 99, frame.stride0 * h);
  std::memset(frame.GetPlane1Bits(), 98, frame.stride1 * ((h + 1) / 2));
  std::memset(frame.GetPlane2Bits(), 97, frame.stride2 * ((h + 1) / 2));
}

}  // namespace

TEST(YuvDraw, PicturesLandOnTheEvenGrid) {
  // Half the margin is 320 and 180 for 640 x 360, but 319.5 and 179.5 for 641 x 361. Both pictures
  // must start at (320, 180), as chroma samples cover 2 x 2 pixels.
  for (int32_t size : {0, 1}) {
    LImageBuffer frame, picture;
    Frame(frame, 1280, 720);
    Picture(picture, kPixelBgr24, 640 + size, 360 + size);
    ASSERT_TRUE(DrawBgrIntoI420(frame, picture));
    const uint8_t* y = frame.GetBits();
    EXPECT_EQ(y[179 * frame.stride0 + 400], 99) << size;
    EXPECT_EQ(y[180 * frame.stride0 + 319], 99) << size;
    // The picture's first block is black, which limited range stores as luma 16 and chroma 128, so
    // it stands out from the fill of 99 and 98.
    EXPECT_NE(y[180 * frame.stride0 + 320], 99) << size;
    EXPECT_EQ(frame.GetPlane1Bits()[89 * frame.stride1 + 200], 98) << size;
    // Chroma position (160, 90) is half of the luma origin (320, 180).
    EXPECT_NE(frame.GetPlane1Bits()[90 * frame.stride1 + 160], 98) << size;
  }
  LImageBuffer small, big;
  Frame(small, 16, 16);
  Picture(big, kPixelBgr24, 18, 8);
  // A picture wider than the frame is refused, not cropped.
  EXPECT_FALSE(DrawBgrIntoI420(small, big));
  LImageBuffer bgra;
  Picture(bgra, kPixelBgra32, 4, 4);
  EXPECT_FALSE(DrawBgrIntoI420(small, bgra));
}

TEST(YuvDraw, AgreesWithSwscale) {
  // The odd height leaves the last chroma row with only one luma row above it.
  for (int32_t h : {8, 7}) {
    LImageBuffer picture, frame, ref;
    Picture(picture, kPixelBgr24, 10, h);
    Frame(frame, 10, h);
    ASSERT_TRUE(DrawBgrIntoI420(frame, picture));
    // swscale's vector stores run past a row's end: wide rows keep them
    // inside each plane.
    ref.Allocate(LImageFormat(kPixelI420, 10, h), 64, 64, 64);
    // Point sampling picks single chroma samples. That matches a block average here because every
    // 2 x 2 block has one colour, which leaves only rounding to differ by 1.
    SwsContext* ctx = sws_getContext(10, h, AV_PIX_FMT_BGR24, 10, h, AV_PIX_FMT_YUV420P,
                                     SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    ASSERT_NE(ctx, nullptr);
    const uint8_t* in[4] = {picture.GetBits(), nullptr, nullptr, nullptr};
    const int inStride[4] = {static_cast<int>(picture.stride0), 0, 0, 0};
    uint8_t* out[4] = {ref.GetBits(), ref.GetPlane1Bits(), ref.GetPlane2Bits(), nullptr};
    const int outStride[4] = {static_cast<int>(ref.stride0), static_cast<int>(ref.stride1),
                              static_cast<int>(ref.stride2), 0};
    ASSERT_EQ(sws_scale(ctx, in, inStride, 0, h, out, outStride), h);
    sws_freeContext(ctx);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < 10; ++x)
        EXPECT_NEAR(frame.GetBits()[y * frame.stride0 + x], ref.GetBits()[y * ref.stride0 + x], 1) << x << "," << y;
    // Four chroma rows for both heights: (7 + 1) / 2 and (8 + 1) / 2.
    for (int32_t y = 0; y < (h + 1) / 2; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        EXPECT_NEAR(frame.GetPlane1Bits()[y * frame.stride1 + x], ref.GetPlane1Bits()[y * ref.stride1 + x], 1);
        EXPECT_NEAR(frame.GetPlane2Bits()[y * frame.stride2 + x], ref.GetPlane2Bits()[y * ref.stride2 + x], 1);
      }
  }
}

TEST(YuvDraw, BlendFollowsAlpha) {
  LImageBuffer frame, clear, solid, drawn;
  Frame(frame, 12, 9);
  Picture(clear, kPixelBgra32, 5, 5, 0);
  ASSERT_TRUE(BlendBgraIntoI420(frame, clear));
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(frame.GetBits()[y * frame.stride0 + x], 99);
  // This chroma sample covers luma 4 to 5 in both directions, which is inside the centred 5 x 5
  // picture, so it shows that alpha 0 leaves chroma alone too.
  EXPECT_EQ(frame.GetPlane1Bits()[frame.stride1 * 2 + 2], 98);
  // Opaque: the same as the BGR draw of the same colours.
  Picture(solid, kPixelBgra32, 5, 5, 255);
  LImageBuffer bgr;
  Picture(bgr, kPixelBgr24, 5, 5);
  Frame(drawn, 12, 9);
  // The frame can be used again without a refill, as the blend with alpha 0 left its fill in
  // place. It therefore starts equal to drawn.
  ASSERT_TRUE(BlendBgraIntoI420(frame, solid));
  ASSERT_TRUE(DrawBgrIntoI420(drawn, bgr));
  // Whole strides are compared, padding included; this works because Frame fills the padding as
  // well.
  EXPECT_EQ(std::memcmp(frame.GetBits(), drawn.GetBits(), frame.stride0 * 9), 0);
  EXPECT_EQ(std::memcmp(frame.GetPlane2Bits(), drawn.GetPlane2Bits(), frame.stride2 * 5), 0);
  // Half alpha lands between.
  LImageBuffer half;
  Picture(half, kPixelBgra32, 12, 9, 128);
  Frame(frame, 12, 9);
  ASSERT_TRUE(BlendBgraIntoI420(frame, half));
  // The first pixel is black, luma 16, over 99: at 128 / 255 opacity the result is about 57.
  const uint8_t luma = frame.GetBits()[0];
  EXPECT_GT(luma, 16);
  EXPECT_LT(luma, 99);
}
