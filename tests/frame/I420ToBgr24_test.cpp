// YUV 4:2:0 to BGR24: the black and white points, whole blocks only,
// refusals, the projection matrix, and a real frame against libswscale.
#include "frame/I420ToBgr24.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>

#include "FfmpegFrameFixtures.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "frame/TransformMatrices.h"

namespace {

// The chroma planes are filled with both dimensions rounded up, so a 3 x 3 picture gets 2 x 2
// samples of U and V. Rows are stepped by the buffer's strides and only the visible bytes are
// written.
void FillI420(LImageBuffer& b, int32_t format, int w, int h, uint8_t y, uint8_t u, uint8_t v) {
  b.Allocate(LImageFormat(format, w, h));
  for (int r = 0; r < h; ++r) std::memset(b.GetBits() + b.stride0 * r, y, size_t(w));
  for (int r = 0; r < (h + 1) / 2; ++r) {
    std::memset(b.GetPlane1Bits() + b.stride1 * r, u, size_t((w + 1) / 2));
    std::memset(b.GetPlane2Bits() + b.stride2 * r, v, size_t((w + 1) / 2));
  }
}

TEST(I420ToBgr, BlackAndWhitePoints) {
  struct Case {
    uint8_t y;
    uint8_t want;
  };
  // Chroma 128 is neutral, so B, G and R come out equal and one expected value serves for all of
  // them. The 12 bytes compared below are the four pixels of the first row.
  for (const Case c : {Case{16, 0}, Case{235, 255}}) {
    LImageBuffer source, out;
    FillI420(source, kPixelI420, 4, 2, c.y, 128, 128);
    out.Allocate(LImageFormat(kPixelBgr24, 4, 2));
    ASSERT_TRUE(ConvertI420ToBgrLimited(out, source));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out.GetBits()[i], c.want) << int(c.y) << " byte " << i;
  }
  LImageBuffer full, out;
  FillI420(full, kPixelI420Full, 2, 2, 0, 128, 128);
  out.Allocate(LImageFormat(kPixelBgr24, 2, 2));
  ASSERT_TRUE(ConvertI420ToBgrFull(out, full));
  EXPECT_EQ(out.GetBits()[0], 0);
  FillI420(full, kPixelI420Full, 2, 2, 255, 128, 128);
  ASSERT_TRUE(ConvertI420ToBgrFull(out, full));
  EXPECT_EQ(out.GetBits()[2], 255);
}

TEST(I420ToBgr, WholeBlocksCentredAndRefusals) {
  LImageBuffer source, out;
  // At 3 x 3 only the top left 2 x 2 block is whole. The last row and column must keep the 7
  // written beforehand, which also proves that they were skipped and not cleared.
  FillI420(source, kPixelI420, 3, 3, 235, 128, 128);
  out.Allocate(LImageFormat(kPixelBgr24, 3, 3));
  std::memset(out.GetBits(), 7, out.GetDataSize());
  ASSERT_TRUE(ConvertI420ToBgrLimited(out, source));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out.GetBits()[out.stride0 * r + 3 * c], (r < 2 && c < 2) ? 255 : 7) << r << c;

  // A larger destination takes the picture in its middle.
  LImageBuffer wide;
  // The 4 x 2 picture lands (8 - 4) / 2 = 2 columns and (4 - 2) / 2 = 1 row in. Pixel (2, 1) is
  // therefore the first one written, while (2, 0) above it and (1, 1) to its left keep their 7.
  wide.Allocate(LImageFormat(kPixelBgr24, 8, 4));
  std::memset(wide.GetBits(), 7, wide.GetDataSize());
  FillI420(source, kPixelI420, 4, 2, 235, 128, 128);
  ASSERT_TRUE(ConvertI420ToBgrLimited(wide, source));
  EXPECT_EQ(wide.GetBits()[wide.stride0 * 1 + 3 * 2], 255);
  EXPECT_EQ(wide.GetBits()[wide.stride0 * 0 + 3 * 2], 7);
  EXPECT_EQ(wide.GetBits()[wide.stride0 * 1 + 3 * 1], 7);

  LImageBuffer bgra, small;
  bgra.Allocate(LImageFormat(kPixelBgra32, 4, 2));
  EXPECT_FALSE(ConvertI420ToBgrLimited(bgra, source)) << "a BGRA destination is refused";
  small.Allocate(LImageFormat(kPixelBgr24, 2, 2));
  EXPECT_FALSE(ConvertI420ToBgrFull(small, source));
  // Here a BGR24 buffer is the source, so the refusal rests on the source format and not on the
  // sizes, which are equal.
  EXPECT_FALSE(ConvertI420ToBgrLimited(small, small));
  LImageBuffer oneRow;
  // A single row holds no whole 2 x 2 block.
  FillI420(oneRow, kPixelI420, 4, 1, 235, 128, 128);
  EXPECT_TRUE(ConvertI420ToBgrLimited(wide, oneRow)) << "nothing to convert, still a success";
}

TEST(TransformMatrices, FrustumScaleAndRotation) {
  float m[16];
  // Left, right, bottom and top are -1 and 1, near is 1 and far is 3. That gives m[0] = 2 x 1 / 2
  // = 1, m[10] = -(3 + 1) / (3 - 1) = -2 and m[14] = -2 x 3 x 1 / (3 - 1) = -3. The -1 at index
  // 11, with the depth offset at 14, is OpenGL's column-major layout.
  EXPECT_FLOAT_EQ(SetFrustum(m, -1, 1, -1, 1, 1, 3), 2.0f);
  EXPECT_FLOAT_EQ(m[0], 1.0f);
  EXPECT_FLOAT_EQ(m[5], 1.0f);
  EXPECT_FLOAT_EQ(m[10], -2.0f);
  EXPECT_FLOAT_EQ(m[11], -1.0f);
  EXPECT_FLOAT_EQ(m[14], -3.0f);
  EXPECT_FLOAT_EQ(m[1], 0.0f);
  // The first factor scales elements 0 to 3 (4 becomes 8) and the second elements 4 to 7 (5
  // becomes 15); from element 8 on nothing changes.
  double t[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  PreScale(t, 2, 3);
  EXPECT_DOUBLE_EQ(t[3], 8);
  EXPECT_DOUBLE_EQ(t[4], 15);
  EXPECT_DOUBLE_EQ(t[8], 9);
  double r[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // A quarter turn of the identity puts the sine at index 1 and its negative at index 4. The
  // tolerance is needed because M_PI / 2 is rounded, so its cosine is not exactly 0.
  PreRotate(r, M_PI / 2);
  EXPECT_NEAR(r[0], 0, 1e-12);
  EXPECT_NEAR(r[1], 1, 1e-12);
  EXPECT_NEAR(r[4], -1, 1e-12);
}

// Limited-range conversion of a testsrc2 frame next to libswscale's
// yuv420p to bgr24 of the same planes.
TEST(I420ToBgrJudge, TestSource2AgainstSwscale) {
  if (!frame_fixtures::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const int w = 1920, h = 1080;
  const std::vector<uint8_t> raw = frame_fixtures::TestSource2Frame(w, h, "yuv420p");
  // The raw frame holds Y, U and V one after another without padding. The plane pointers below are
  // computed from that layout, so the size has to be right before they are used.
  ASSERT_EQ(raw.size(), size_t(w) * h * 3 / 2);
  LImageBuffer source, ours;
  source.Allocate(LImageFormat(kPixelI420, w, h));
  const uint8_t* y = raw.data();
  const uint8_t* u = y + size_t(w) * h;
  const uint8_t* v = u + size_t(w / 2) * (h / 2);
  // Copying by row keeps this independent of the buffer's strides, which need not equal the packed
  // widths.
  for (int r = 0; r < h; ++r) std::memcpy(source.GetBits() + source.stride0 * r, y + size_t(r) * w, w);
  for (int r = 0; r < h / 2; ++r) {
    std::memcpy(source.GetPlane1Bits() + source.stride1 * r, u + size_t(r) * (w / 2), w / 2);
    std::memcpy(source.GetPlane2Bits() + source.stride2 * r, v + size_t(r) * (w / 2), w / 2);
  }
  ours.Allocate(LImageFormat(kPixelBgr24, w, h));
  ASSERT_TRUE(ConvertI420ToBgrLimited(ours, source));

  // Point chroma (no interpolation) and exact arithmetic: the reference
  // converts the same 2 x 2 blocks.
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR24,
                                   SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  ASSERT_NE(sws, nullptr);
  std::vector<uint8_t> reference(size_t(w) * h * 3);
  // The arrays have four entries because swscale takes up to four planes; the ones not named here
  // are null or zero.
  const uint8_t* in[4] = {y, u, v};
  const int inStride[4] = {w, w / 2, w / 2};
  uint8_t* out[4] = {reference.data()};
  const int outStride[4] = {w * 3};
  sws_scale(sws, in, inStride, 0, h, out, outStride);
  sws_freeContext(sws);
  int64_t far = 0, worst = 0;
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w * 3; ++x) {
      // The loop runs over bytes, three to a pixel, and stops at w * 3 so that row padding is
      // never compared.
      const int d = std::abs(int(ours.GetBits()[ours.stride0 * r + x]) - int(reference[size_t(r) * w * 3 + x]));
      far += d > 2;
      worst = std::max<int64_t>(worst, d);
    }
  EXPECT_EQ(far, 0) << "samples more than 2 from swscale; worst " << worst;
}

}  // namespace
