// The linear resize kernels: the row plan of enlarging and reducing, exact
// copies at the same size, refusals, and a real frame against libswscale.
#include "frame/LinearResizeKernels.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>

#include "FfmpegFrameFixtures.h"
#include "frame/ImageBuffer.h"
#include "frame/PackedRowKernels.h"
#include "frame/PixelFormat.h"

namespace {

// Share of samples that must lie within 2 of swscale.
constexpr double kCloseShare = 0.9;

void MakeImage(LImageBuffer& b, int32_t format, int32_t w, int32_t h) { b.Allocate(LImageFormat(format, w, h)); }

// Rows are found by the stride and not by the pixel bytes, because they can be padded: 37 BGR24
// pixels are 111 bytes in a row of 112.
uint8_t* Row(LImageBuffer& b, int y) { return b.GetBits() + b.stride0 * uint64_t(y); }

// Entry k is 255 / k rounded down, so entry 2 is 127 and entry 7 is 36. Entry 0 is 0, as there is
// nothing to divide by.
TEST(LinearResizeWeights, TableEntries) {
  const uint8_t* t = LinearResizeWeights();
  const uint8_t want[] = {0, 255, 127, 85, 63, 51, 42, 36};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t[i], want[i]) << i;
  EXPECT_EQ(t[255], 1);
}

// Row 0 is the first source row and row 1 the blend of both with weight 127, the table's entry for
// 2. Rows 2 and 3 both repeat the second source row. The expected rows are built with the row
// kernels themselves, so this test checks the order and weights of the rows, not the pixel
// arithmetic.
TEST(LinearResize, TwoRowsToFourFollowTheRowPlan) {
  const uint8_t* w = LinearResizeWeights();
  LImageBuffer source, out;
  MakeImage(source, kPixelBgra32, 2, 2);
  const uint8_t s0[8] = {0, 0, 0, 255, 40, 80, 120, 255}, s1[8] = {200, 100, 50, 255, 8, 16, 32, 255};
  std::memcpy(Row(source, 0), s0, 8);
  std::memcpy(Row(source, 1), s1, 8);
  MakeImage(out, kPixelBgra32, 3, 4);
  ASSERT_EQ(ResizeLinearBgra32(w, out, source), kResizeDone);
  uint8_t a[12], b[12], blended[12];
  // The 2 and the 1 are the last pixel indices, for three output and two source pixels.
  // BlendRows32 below takes a pixel count instead, hence its 3.
  EnlargeRow32(a, s0, 2, 1, w);
  EnlargeRow32(b, s1, 2, 1, w);
  BlendRows32(blended, a, b, 127, 3);
  EXPECT_EQ(0, std::memcmp(Row(out, 0), a, 12));
  EXPECT_EQ(0, std::memcmp(Row(out, 1), blended, 12));
  EXPECT_EQ(0, std::memcmp(Row(out, 2), b, 12));
  EXPECT_EQ(0, std::memcmp(Row(out, 3), b, 12));
}

// One kernel with the format it accepts and the bytes of a pixel. The kernel's arguments are the
// weights, the destination and then the source.
struct LFormatCase {
  int32_t format;
  int (*kernel)(const uint8_t*, LImageBuffer&, const LImageBuffer&);
  int bytes;
};

class LinearResizeFormats : public testing::TestWithParam<LFormatCase> {};

TEST_P(LinearResizeFormats, SameSizeExactEdgesExactAndThinSidesRefused) {
  const LFormatCase c = GetParam();
  const uint8_t* w = LinearResizeWeights();
  LImageBuffer source;
  MakeImage(source, c.format, 37, 23);
  // A fixed seed gives every run the same noise, so a failure can be repeated.
  std::srand(7);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37 * c.bytes; ++x) Row(source, y)[x] = uint8_t(std::rand());
  if (c.format == kPixelArgb1555)  // opaque pixels only: the alpha bit is blended by threshold
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) Row(source, y)[2 * x + 1] |= 0x80;

  LImageBuffer same;
  MakeImage(same, c.format, 37, 23);
  ASSERT_EQ(c.kernel(w, same, source), kResizeDone);
  // Only the 37 pixels of a row are compared; padding bytes after them are not part of the result.
  for (int y = 0; y < 23; ++y) EXPECT_EQ(0, std::memcmp(Row(same, y), Row(source, y), 37 * c.bytes)) << y;

  // Reduced and enlarged: the first and last rows are the scaled edge rows.
  for (int h : {7, 60}) {
    LImageBuffer out, edge0, edge1, single;
    MakeImage(out, c.format, 37, h);
    ASSERT_EQ(c.kernel(w, out, source), kResizeDone);
    // The width stays 37, so no pixel is blended sideways, and the outer rows must be plain
    // copies: row 0 of source row 0, row h - 1 of source row 22. This holds for 7 rows as well as
    // for 60.
    EXPECT_EQ(0, std::memcmp(Row(out, 0), Row(source, 0), 37 * c.bytes)) << h;
    EXPECT_EQ(0, std::memcmp(Row(out, h - 1), Row(source, 22), 37 * c.bytes)) << h;
  }

  // A side of one pixel is refused in either direction, while the 2 x 2 source further up is
  // accepted, so 2 is the smallest side.
  for (auto [dw, dh] : {std::pair{1, 5}, std::pair{5, 1}}) {
    LImageBuffer thin;
    MakeImage(thin, c.format, dw, dh);
    // The marker bytes show whether a refused call has written anything.
    std::memset(thin.GetBits(), 0xAB, thin.GetDataSize());
    EXPECT_EQ(c.kernel(w, thin, source), kResizeRefused);
    EXPECT_EQ(thin.GetBits()[0], 0xAB) << "left untouched";
    // The thin picture is now the source; its format matches, so its size alone is the cause of
    // the refusal.
    EXPECT_EQ(c.kernel(w, source, thin), kResizeRefused);
  }
  LImageBuffer wrong;
  // Each kernel gets a format other than its own: BGRA32 for the BGR24 kernel, BGR24 for the rest.
  MakeImage(wrong, c.format == kPixelBgr24 ? kPixelBgra32 : kPixelBgr24, 10, 10);
  EXPECT_EQ(c.kernel(w, wrong, source), kResizeRefused);
  LImageBuffer empty;
  EXPECT_EQ(c.kernel(w, empty, source), kResizeRefused);
}

INSTANTIATE_TEST_SUITE_P(Kernels, LinearResizeFormats,
                         testing::Values(LFormatCase{kPixelBgra32, ResizeLinearBgra32, 4},
                                         LFormatCase{kPixelRgba32, ResizeLinearRgba32, 4},
                                         LFormatCase{kPixelBgr24, ResizeLinearBgr24, 3},
                                         LFormatCase{kPixelRgb565, ResizeLinearRgb565, 2},
                                         LFormatCase{kPixelArgb1555, ResizeLinearArgb1555, 2}));

TEST(ResizeImageFrom, DispatchesByFormatAndLeavesOthersAlone) {
  LImageBuffer source, out;
  MakeImage(source, kPixelBgr24, 8, 8);
  std::memset(source.GetBits(), 90, source.GetDataSize());
  MakeImage(out, kPixelBgr24, 3, 5);
  ASSERT_TRUE(ResizeImageFrom(out, source));
  // Byte 8 of row 4 is the last byte of the last pixel in the 3 x 5 picture, so the whole area has
  // been reached.
  EXPECT_EQ(Row(out, 4)[8], 90);
  LImageBuffer yuv, yuvOut;
  MakeImage(yuv, kPixelI420, 8, 8);
  MakeImage(yuvOut, kPixelI420, 4, 4);
  // Planar pictures have no linear kernel here; the false result leaves it to the caller to scale
  // them in another way.
  EXPECT_FALSE(ResizeImageFrom(yuvOut, yuv));
}

// A testsrc2 frame resized to 400 x 225 next to libswscale's bilinear resize
// of the same frame: the linear kernels blend only neighbouring source rows
// and pixels, so fine detail aliases where swscale averages; the picture as
// a whole must still agree closely.
TEST(LinearResizeJudge, TestSource2AgainstSwscaleBilinear) {
  if (!frame_fixtures::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::vector<uint8_t> raw = frame_fixtures::TestSource2Frame(1920, 1080, "bgra");
  ASSERT_EQ(raw.size(), size_t(1920) * 1080 * 4);
  LImageBuffer source, ours;
  MakeImage(source, kPixelBgra32, 1920, 1080);
  // The raw frame has no padding, 7680 bytes a row, while the image has its own stride, so the
  // rows are copied one by one.
  for (int y = 0; y < 1080; ++y) std::memcpy(Row(source, y), raw.data() + size_t(y) * 1920 * 4, 1920 * 4);
  MakeImage(ours, kPixelBgra32, 400, 225);
  ASSERT_TRUE(ResizeImageFrom(ours, source));

  SwsContext* sws = sws_getContext(1920, 1080, AV_PIX_FMT_BGRA, 400, 225, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
  ASSERT_NE(sws, nullptr);
  std::vector<uint8_t> reference(size_t(400) * 225 * 4);
  // swscale takes arrays of four planes; a packed format uses the first, and the others stay null.
  const uint8_t* in[4] = {raw.data()};
  const int inStride[4] = {1920 * 4};
  uint8_t* out[4] = {reference.data()};
  const int outStride[4] = {400 * 4};
  sws_scale(sws, in, inStride, 0, 1080, out, outStride);
  sws_freeContext(sws);

  double total = 0, close = 0;
  for (int y = 0; y < 225; ++y)
    for (int x = 0; x < 400 * 4; ++x) {
      // Byte 3 of each pixel is alpha and would only add easy matches to the share.
      if (x % 4 == 3) continue;
      const int d = std::abs(int(Row(ours, y)[x]) - int(reference[size_t(y) * 1600 + x]));
      total += d;
      close += d <= 2;
    }
  // 400 x 225 x 3 = 270000 colour samples, so at least 243000 of them must lie within 2.
  const double samples = 400.0 * 225 * 3;
  // Flat areas agree within 2; the aliased edges of the test card lift the mean.
  EXPECT_GE(close / samples, kCloseShare) << "samples within 2 of swscale";
  EXPECT_LE(total / samples, 3.5) << "mean absolute difference to swscale";
}

}  // namespace

