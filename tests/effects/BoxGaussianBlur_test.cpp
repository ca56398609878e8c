// The box-Gaussian kernel and BlurFrame32: kernel radii, a direct
// evaluation of the box sums as reference, fading at small radii,
// cancellation, and FFmpeg's gblur as judge of the overall shape.
#include <gtest/gtest.h>

#include "NodeTestSupport.h"
#include "effects/BoxGaussianBlur.h"

namespace {

// Builds a kernel and returns the box radii in use, which are the first count entries of its
// array.
std::vector<int32_t> Radii(double radius, bool fifty) {
  LGaussianBoxKernel k;
  InitGaussianBoxKernel(k, radius, fifty);
  return std::vector<int32_t>(k.radii, k.radii + k.count);
}

TEST(GaussianBoxKernel, RadiiOfTheBoxes) {
  EXPECT_EQ(Radii(10, false), (std::vector<int32_t>{2, 4, 6, 10}));
  // The sign does not change the boxes; it only selects between blurring (negative) and sharpening
  // (positive).
  EXPECT_EQ(Radii(-10, false), (std::vector<int32_t>{2, 4, 6, 10}));
  EXPECT_EQ(Radii(3, false), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Radii(100, false), (std::vector<int32_t>{2, 4, 8, 14, 27, 52, 100}));
  EXPECT_EQ(Radii(10, true), (std::vector<int32_t>{2, 3, 4, 5, 7, 10}));
  LGaussianBoxKernel k;
  InitGaussianBoxKernel(k, 10, false);
  int64_t total = 0;
  // A box of radius r covers 2r + 1 pixels, each with the same weight, so this sums the weight of
  // the whole kernel in 1/65536 units.
  for (int32_t i = 0; i < k.count; ++i) total += int64_t(k.tapWeights[i]) * (2 * k.radii[i] + 1);
  EXPECT_LE(total, 65535);
  // Four boxes of at most 2 * 10 + 1 = 21 pixels, with a factor of 2 to spare: the total must be
  // above 65535 - 168 = 65367.
  EXPECT_GT(total, 65535 - 2 * 4 * 21);  // only the integer divisions lose weight
  for (double odd : {std::nan(""), HUGE_VAL}) {
    LGaussianBoxKernel bad;
    InitGaussianBoxKernel(bad, odd, false);
    // For a radius that is not finite only the count matters, since it bounds the loops over the
    // kernel's arrays.
    EXPECT_LE(bad.count, kMaxGaussianBoxes);
  }
}

// The filtered value of one channel at i, straight from the definition.
uint8_t DirectFilter(const LGaussianBoxKernel& k, const std::vector<int>& line, int32_t i, bool sharpen) {
  int32_t n = static_cast<int32_t>(line.size());
  // The radii ascend, so the last box is the widest.
  int32_t widest = k.radii[k.count - 1];
  // Interior means that even the widest box fits in the line. A line of exactly 2 * widest + 1
  // pixels counts as having no interior.
  bool interior = 2 * widest + 1 < n && i >= widest && i < n - widest;
  int64_t acc = 0;
  for (int32_t b = 0; b < k.count; ++b) {
    int32_t r = k.radii[b];
    int64_t sum = 0, inside = 0;
    for (int32_t j = i - r; j <= i + r; ++j)
      if (j >= 0 && j < n) sum += line[j], ++inside;
    // Near an end the weight of the missing pixels is spread over those inside. With r = 2 at i =
    // 0, three of five pixels are inside and each gets 5/3 of its weight, rounded down. A box that
    // lies fully inside keeps its weight.
    int64_t tap = interior ? k.tapWeights[b] : (2 * r + 1) * int64_t(k.tapWeights[b]) / inside;
    acc += tap * sum;
  }
  // Full weight is 65535 and not 65536, so a line of 255 comes out as 255 * 65535 >> 16 = 254.
  int blurred = static_cast<uint8_t>(acc >> 16);
  // Sharpening adds the difference between the pixel and its blur, which can leave the byte range
  // and needs the clamp.
  return sharpen ? static_cast<uint8_t>(std::clamp(2 * line[i] - blurred, 0, 255)) : static_cast<uint8_t>(blurred);
}

// Both passes with the fade weight g, computed directly.
Pixels DirectBlur(const Pixels& in, int32_t w, int32_t h, double radius) {
  LGaussianBoxKernel k;
  InitGaussianBoxKernel(k, radius, false);
  double a = std::fabs(radius);
  // Below radius 6 the result is faded in, in steps of 1/256: radius 3 gives 128. The value 257
  // stands for no fade at all.
  int g = a >= 6 ? 257 : static_cast<int>(a * 256 / 6 + 0.5);
  // The shift rounds towards minus infinity. With g = 128 a difference of +1 gives 0, but -1 gives
  // -1, and the blur must round the same way for the pictures to be equal.
  auto mix = [g](int old, int filtered) { return g >= 257 ? filtered : old + ((g * (filtered - old)) >> 8); };
  Pixels out = in;
  for (int c = 0; c < 4; ++c) {
    for (int32_t y = 0; y < h; ++y) {
      std::vector<int> line(w);
      for (int32_t x = 0; x < w; ++x) line[x] = in[(y * w + x) * 4 + c];
      for (int32_t x = 0; x < w; ++x) out[(y * w + x) * 4 + c] = uint8_t(mix(line[x], DirectFilter(k, line, x, radius > 0)));
    }
    for (int32_t x = 0; x < w; ++x) {
      std::vector<int> line(h);
      // The columns read the result of the row pass. Each pass rounds to bytes, so swapping the
      // two could change single values.
      for (int32_t y = 0; y < h; ++y) line[y] = out[(y * w + x) * 4 + c];
      for (int32_t y = 0; y < h; ++y) out[(y * w + x) * 4 + c] = uint8_t(mix(line[y], DirectFilter(k, line, y, radius > 0)));
    }
  }
  return out;
}

Pixels Blur(const Pixels& in, int32_t w, int32_t h, double radius, int32_t* status = nullptr) {
  LImageBuffer source, destination;
  FillBuffer(source, w, h, in);
  LGaussianBoxKernel k;
  InitGaussianBoxKernel(k, radius, false);
  CancelSink sink;
  int32_t s = BlurFrame32(k, sink, destination, source);
  if (status) *status = s;
  // A failed call gives an empty picture, which no comparison with a real one can match.
  return s == 0 ? ReadPixels(destination) : Pixels{};
}

TEST(BlurFrame32, MatchesTheDirectBoxSums) {
  const int32_t w = 37, h = 23;
  Pixels in = PatternPixels(w, h);
  // Starts at the first alpha byte and moves by 28 bytes, so every seventh pixel gets a different
  // alpha.
  for (size_t i = 3; i < in.size(); i += 28) in[i] = static_cast<uint8_t>(i * 7);  // alpha is a channel too
  // The radii lie on both sides of the fade limit of 6. At 30 the widest box has 61 pixels and
  // neither direction has an interior; at 10 it has 21, so the height of 23 leaves three interior
  // rows.
  for (double radius : {-3.0, -6.0, -10.0, -30.0, 2.0, 8.0}) EXPECT_EQ(Blur(in, w, h, radius), DirectBlur(in, w, h, radius)) << radius;
}

// Wide enough for the vector blocks, their leftovers and strips of columns
// in every part: both ends of a line and its interior.
TEST(BlurFrame32, MatchesTheDirectBoxSumsOnWiderPictures) {
  // A box of 61 pixels fits in the width of the first picture and in the height of the second, but
  // not in their other sides.
  for (auto [w, h] : {std::pair{120, 40}, std::pair{9, 70}}) {
    Pixels in = PatternPixels(w, h);
    // 13 shares no factor with the 4 bytes of a pixel, so the changes reach all channels.
    for (size_t i = 0; i < in.size(); i += 13) in[i] = static_cast<uint8_t>(255 - i % 97);
    for (double radius : {-30.0, -12.0, 4.0}) EXPECT_EQ(Blur(in, w, h, radius), DirectBlur(in, w, h, radius)) << w << " " << radius;
  }
}

TEST(BlurFrame32, RadiusZeroCopies) {
  Pixels in = PatternPixels(16, 9);
  EXPECT_EQ(Blur(in, 16, 9, 0), in);
}

TEST(BlurFrame32, RefusesMismatchAndCancelsBeforeWriting) {
  LImageBuffer source, destination;
  FillBuffer(source, 8, 8, PatternPixels(8, 8));
  // One row fewer than the source, which must be refused with status 2.
  destination.Allocate(LImageFormat(kPixelBgra32, 8, 7));
  LGaussianBoxKernel k;
  InitGaussianBoxKernel(k, -10, false);
  CancelSink sink;
  EXPECT_EQ(BlurFrame32(k, sink, destination, source), 2);
  LImageBuffer fresh;
  sink.cancelled = true;
  fresh.Allocate(LImageFormat(kPixelBgra32, 8, 8));
  Pixels zero(8 * 8 * 4, 0);
  // The known content shows that the cancelled call, status 1, has written nothing.
  FillBuffer(fresh, 8, 8, zero);
  EXPECT_EQ(BlurFrame32(k, sink, fresh, source), 1);
  EXPECT_EQ(ReadPixels(fresh), zero);
  // The kernel was valid when it was set up, so BlurFrame32 has to check the radius itself. The
  // cancel is taken back first, or status 1 could hide the refusal.
  k.radius = std::nan("");
  sink.cancelled = false;
  EXPECT_EQ(BlurFrame32(k, sink, fresh, source), 2);
}

// The kernel approximates a Gaussian of sigma = radius / 3.
TEST(BlurFrame32, CloseToFfmpegGblur) {
  const int32_t w = 160, h = 120;
  Pixels in = PatternPixels(w, h);
  Pixels ours = Blur(in, w, h, -30);
  std::string messages;
  Pixels judged = RunFfmpegFilter(in, w, h, "gblur=sigma=10:steps=6", &messages);
  ASSERT_EQ(judged.size(), ours.size()) << "ffmpeg (Debian's ffmpeg package) failed: " << messages;
  double psnr = Psnr(ours, judged, 128);  // integer weights leave opaque alpha at 254
  EXPECT_GE(psnr, 30.0);
  std::printf("blur -30 against gblur sigma 10: %.2f dB\n", psnr);
}

}  // namespace
