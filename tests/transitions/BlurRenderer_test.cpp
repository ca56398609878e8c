#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "effects/BoxGaussianBlur.h"
#include "transitions/BlurRenderer.h"
#include "transitions/TransitionTypes.h"

namespace {

struct BlurFrames {
  LImageBuffer a, b, out;
  explicit BlurFrames(int32_t w = 40, int32_t h = 24) {
    MakePattern(a, w, h, 1);
    MakePattern(b, w, h, 2);
    MakeImage(out, kPixelBgra32, w, h);
  }
};

bool Render(LTransitionRenderer* r, BlurFrames& f, double p) { return RenderTransition(r, f.out, f.a, f.b, p); }

}  // namespace

TEST(BlurTransition, EndsAreExactCopiesAndTheMiddleMixesBlurredClips) {
  LTransitionRendererPtr r = CreateTransitionRenderer(47, nullptr);
  ASSERT_TRUE(r);
  BlurFrames f;
  ASSERT_TRUE(Render(r.get(), f, 0.0));
  EXPECT_TRUE(SamePixels(f.out, f.a));
  ASSERT_TRUE(Render(r.get(), f, 1.0));
  EXPECT_TRUE(SamePixels(f.out, f.b));

  LImageBuffer blurredA, blurredB;
  ASSERT_TRUE(BlurImageByFormat(blurredA, f.a, BlurTransitionRadius(0.3, 40, 24)));
  ASSERT_TRUE(Render(r.get(), f, 0.3));
  EXPECT_TRUE(SamePixels(f.out, blurredA));  // only A, blurred
  EXPECT_FALSE(SamePixels(f.out, f.a));
  ASSERT_TRUE(BlurImageByFormat(blurredB, f.b, BlurTransitionRadius(0.7, 40, 24)));
  ASSERT_TRUE(Render(r.get(), f, 0.7));
  EXPECT_TRUE(SamePixels(f.out, blurredB));  // the mix has reached blurred B
  EXPECT_DOUBLE_EQ(BlurTransitionRadius(0.5, 40, 24), 12.0);
}

// Below 6 pixels the blur fades in: radius 3 lays half the filtered line
// over the source (a picture of vertical stripes, so only the row pass
// changes anything).
TEST(BlurTransition, RadiusThreeBlendsHalfTheFilterIn) {
  LImageBuffer stripes, out;
  MakeImage(stripes, kPixelBgra32, 32, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 32; ++x)
      for (int c = 0; c < 4; ++c) stripes.GetBits()[y * stripes.stride0 + 4 * x + c] = (x % 7 == 3) ? 255 : 10;
  ASSERT_TRUE(BlurImageByFormat(out, stripes, 3.0));
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, -3.0, false);
  std::vector<uint8_t> filtered(4 * 32);
  BlurRowBoxGaussian(kernel, stripes.GetBits(), filtered.data(), 32);
  for (int32_t x = 0; x < 32; ++x) {
    const int s = stripes.GetBits()[4 * x];
    const int expected = s + ((128 * (filtered[4 * x] - s)) >> 8);
    EXPECT_NEAR(PixelAt(out, x, 2, 4)[0], expected, 1) << x;
  }
}

TEST(BlurTransition, FormatsAndTinyFrames) {
  LTransitionRendererPtr r = CreateTransitionRenderer(47, nullptr);
  for (int32_t format : {kPixelBgra32, kPixelBgr24, kPixelRgb565, kPixelRgba32}) EXPECT_TRUE(r->SupportsPixelFormat(format));
  EXPECT_FALSE(r->SupportsPixelFormat(kPixelI420));
  // A 1 x 1 frame blurs to itself.
  BlurFrames one(1, 1);
  ASSERT_TRUE(Render(r.get(), one, 0.2));
  EXPECT_TRUE(SamePixels(one.out, one.a));
  // BGR24 and RGBA32 flat pictures stay flat at any radius.
  for (int32_t format : {kPixelBgr24, kPixelRgba32}) {
    const int bytes = format == kPixelBgr24 ? 3 : 4;
    LImageBuffer a, b, out;
    if (bytes == 3) {
      MakeSolid(a, format, 16, 8, {10, 20, 30});
      MakeSolid(b, format, 16, 8, {110, 120, 130});
    } else {
      MakeSolid(a, format, 16, 8, {10, 20, 30, 40});
      MakeSolid(b, format, 16, 8, {110, 120, 130, 140});
    }
    MakeImage(out, format, 16, 8);
    ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 0.5));
    // The kernel's weights sum to 0xFFFF: each pass may lose one step.
    EXPECT_NEAR(PixelAt(out, 5, 5, bytes)[0], 60, 3) << format;
    EXPECT_NEAR(PixelAt(out, 5, 5, bytes)[2], 80, 3) << format;
    EXPECT_EQ(out.format, format);
  }
}

// The middle of a Blur between two copies of one picture is that picture
// blurred at half the shorter side, as FFmpeg's Gaussian blur gives it. The
// nested boxes stop at three sigma of the radius, so their spread is nearer
// a quarter of the radius than a third: that is the sigma FFmpeg is given.
TEST(BlurTransition, MiddleMatchesFfmpegGblur) {
  ASSERT_EQ(std::system("command -v ffmpeg >/dev/null 2>&1"), 0) << "ffmpeg judges this test (scripts/packages.txt)";
  constexpr int32_t w = 96, h = 64;
  ScratchFolder folder;
  const std::string in = folder.Native("in.raw"), judged = folder.Native("judged.raw");
  const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=96x64:rate=1:duration=1"
                              " -frames:v 1 -pix_fmt bgra -f rawvideo '" + in +
                              "' && ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt bgra -s 96x64 -i '" + in +
                              "' -vf gblur=sigma=" + std::to_string(32.0 / 4.0) + ":steps=6 -pix_fmt bgra -f rawvideo '" +
                              judged + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string source = ReadBytes(in), reference = ReadBytes(judged);
  ASSERT_EQ(source.size(), size_t(w) * h * 4);
  ASSERT_EQ(reference.size(), source.size());
  LImageBuffer a, out;
  MakeImage(a, kPixelBgra32, w, h);
  MakeImage(out, kPixelBgra32, w, h);
  for (int32_t y = 0; y < h; ++y) std::memcpy(a.GetBits() + y * a.stride0, source.data() + y * w * 4, w * 4);
  LTransitionRendererPtr r = CreateTransitionRenderer(47, nullptr);
  ASSERT_TRUE(RenderTransition(r.get(), out, a, a, 0.5));
  // The edges are left out: our boxes count what lies beyond the picture
  // as the mean of what is inside, FFmpeg's filter otherwise.
  constexpr int32_t edge = 8;
  double sum = 0;
  for (int32_t y = edge; y < h - edge; ++y)
    for (int32_t x = edge; x < w - edge; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = double(PixelAt(out, x, y, 4)[c]) - double(uint8_t(reference[(size_t(y) * w + x) * 4 + c]));
        sum += d * d;
      }
  const double psnr = sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * 3.0 * (w - 2 * edge) * (h - 2 * edge) / sum);
  EXPECT_GE(psnr, 30.0);
}
