// The shared pixel kernels: greying, inversion, two-tone, saturation, the
// colour-adjust table, blends and comparisons, opaque copies, the sepia
// pixel and the warps. FFmpeg judges the flips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "image/kernels/ColourKernels.h"
#include "image/kernels/NonLocalMeans.h"
#include "image/kernels/PixelKernels.h"
#include "image/kernels/WarpKernels.h"

namespace {

// Fills b with one colour, its bytes given in memory order, so the third value is red in a BGR
// format and blue in an RGBA one. Reset comes first so that one buffer can be reused with another
// size or format. The ASSERT leaves only this helper, not the calling test, which carries on after
// a failed allocation.
void Solid(LImageBuffer& b, int32_t format, int32_t w, int32_t h, uint8_t b0, uint8_t g, uint8_t r, uint8_t a) {
  b.Reset();
  b.Allocate(LImageFormat(format, w, h));
  ASSERT_TRUE(b.IsValid());
  const uint8_t colour[4] = {b0, g, r, a};
  b.FillColor(colour);
}

// Addresses a pixel through the row stride, since rows may carry padding. Each format but BGR24
// counts as four bytes a pixel, so this fits packed 24 and 32-bit pictures but not planar ones.
const uint8_t* At(LImageBuffer& b, int32_t x, int32_t y) {
  return b.GetBits() + y * b.stride0 + x * (b.format == kPixelBgr24 ? 3 : 4);
}

// A picture with a different value at every byte.
void Pattern(LImageBuffer& b, int32_t w, int32_t h) {
  b.Reset();
  b.Allocate(LImageFormat(kPixelBgra32, w, h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = b.GetBits() + y * b.stride0 + 4 * x;
      p[0] = static_cast<uint8_t>(x * 7 + y);
      p[1] = static_cast<uint8_t>(y * 13 + x * 3);
      p[2] = static_cast<uint8_t>((x ^ y) * 5);
      // Alpha runs from 200 to 249 and is never 255, so a kernel that forces opaque alpha, or
      // leaves a cleared pixel, shows up in a comparison.
      p[3] = static_cast<uint8_t>(200 + (x + y) % 50);
    }
}

TEST(ColourKernelsTest, PixelResultsOfTheSmallKernels) {
  LImageBuffer src, dst;
  Solid(src, kPixelBgra32, 3, 2, 10, 20, 30, 40);
  Solid(dst, kPixelBgra32, 3, 2, 0, 0, 0, 0);
  // Colour bytes become 255 - v, while alpha 40 is carried over from the source; dst was filled
  // with 0, so it cannot come from there.
  InvertImage(dst, src);
  EXPECT_EQ(std::vector<int>(At(dst, 2, 1), At(dst, 2, 1) + 4), (std::vector<int>{245, 235, 225, 40}));

  LSilentProgressSink sink;
  LImageBuffer red;
  Solid(red, kPixelBgr24, 2, 2, 0, 0, 255, 0);
  // The weights are uneven: pure red 255 turns into 75, where a plain mean would give 85. The
  // function takes BGR24 only and answers 2 for the 32-bit picture below.
  EXPECT_EQ(GreyscaleBgr24(red, sink), 0);
  EXPECT_EQ(std::vector<int>(At(red, 1, 1), At(red, 1, 1) + 3), (std::vector<int>{75, 75, 75}));
  LImageBuffer wrong;
  Solid(wrong, kPixelBgra32, 2, 2, 0, 0, 255, 0);
  EXPECT_EQ(GreyscaleBgr24(wrong, sink), 2);

  LImageBuffer grey;
  Solid(grey, kPixelBgra32, 2, 2, 10, 20, 31, 7);
  // This one uses the truncated mean, unlike GreyscaleBgr24: (10 + 20 + 31) / 3 = 20. It also sets
  // alpha to 255, so the 7 is lost.
  GrayscaleInPlace(grey);
  EXPECT_EQ(std::vector<int>(At(grey, 0, 0), At(grey, 0, 0) + 4), (std::vector<int>{20, 20, 20, 255}));
  LImageBuffer i420;
  i420.Allocate(LImageFormat(kPixelI420, 4, 4));
  i420.Clear();
  // A planar picture has no packed pixels to grey in place, so the buffer itself changes format;
  // callers must read format again afterwards.
  GrayscaleInPlace(i420);
  EXPECT_EQ(i420.format, kPixelBgra32);

  uint8_t in[3] = {10, 100, 220}, out[3];
  // Each channel moves away from the mean, (10 + 100 + 220) / 3 = 110, by the factor. Factor 0
  // gives the mean and 1 the input; 3 gives -190, 80 and 440, clamped to 0, 80 and 255.
  SaturatePixel(in, out, 0);
  EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{110, 110, 110}));
  SaturatePixel(in, out, 1);
  EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{10, 100, 220}));
  SaturatePixel(in, out, 3);
  EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{0, 80, 255}));

  const uint8_t px[4] = {50, 100, 150, 77};
  uint8_t sep[4];
  SepiaPixel(0, px, sep);
  EXPECT_EQ(std::vector<int>(sep, sep + 4), (std::vector<int>{50, 100, 150, 77}));

  uint8_t packed[7] = {1, 2, 3, 4, 5, 6, 9}, inverted[7] = {0, 0, 0, 0, 0, 0, 0};
  // The last argument counts bytes, and only whole pixels are done: of 6 bytes the first 4 are
  // converted, with the fourth copied as it is. The 5 and 6 are no full pixel, so their places
  // keep the 0 set beforehand.
  InvertRgb32(inverted, packed, 6);
  EXPECT_EQ(std::vector<int>(inverted, inverted + 7), (std::vector<int>{254, 253, 252, 4, 0, 0, 0}));

  // The adjugate is the transposed cofactor matrix, row by row, not divided by the determinant.
  // Here the determinant is 2 * 12 + 1 * 1 = 25, so m times expectAdj is 25 on the diagonal and 0
  // elsewhere. Small whole numbers make the exact comparison of doubles valid.
  const double m[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4}, expectAdj[9] = {12, 1, -3, -4, 8, 1, 1, -2, 6};
  double adj[9];
  Adjugate3x3(m, adj);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(adj[i], expectAdj[i]) << i;
}

TEST(ColourKernelsTest, TwoToneSplitsAtTheThreshold) {
  LTwoToneSettings s;
  s.threshold = 128;
  s.red1 = 1, s.green1 = 2, s.blue1 = 3;
  s.red2 = 201, s.green2 = 202, s.blue2 = 203;
  LSilentProgressSink sink;
  // The threshold itself belongs to the first colour: 128 gives red1, green1, blue1, and 129 the
  // second set. The expected bytes are in blue, green, red order, and alpha 99 stays.
  for (int luma : {128, 129}) {
    LImageBuffer b;
    Solid(b, kPixelBgra32, 2, 2, static_cast<uint8_t>(luma), static_cast<uint8_t>(luma), static_cast<uint8_t>(luma), 99);
    ASSERT_EQ(TwoToneImage(s, sink, b), 0);
    const std::vector<int> expected = luma == 128 ? std::vector<int>{3, 2, 1, 99} : std::vector<int>{203, 202, 201, 99};
    EXPECT_EQ(std::vector<int>(At(b, 1, 1), At(b, 1, 1) + 4), expected) << luma;
  }
  LImageBuffer none;
  EXPECT_EQ(TwoToneImage(s, sink, none), 2);
}

TEST(ColourKernelsTest, ColorAdjustTableIsIdentityWhenNeutral) {
  uint8_t t[256];
  BuildColorAdjustTable(0, 0, 1, t);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i);
  BuildColorAdjustTable(255, 0, 1, t);
  EXPECT_EQ(t[0], 255);
  // At -100 the second argument flattens the whole range onto the middle, so both ends give 128.
  BuildColorAdjustTable(0, -100, 1, t);
  EXPECT_EQ(t[0], 128);
  EXPECT_EQ(t[255], 128);
  // The third argument is a gamma applied as the exponent 1 / 2, with rounding by + 0.5: entry 64
  // is sqrt(64 / 255) * 255 = 127.7, stored as 128.
  BuildColorAdjustTable(0, 0, 2, t);
  EXPECT_EQ(t[64], static_cast<int>(std::pow(64 / 255.0, 0.5) * 255 + 0.5));
}

TEST(PixelKernelsTest, OpaqueCopiesAndComparisons) {
  LImageBuffer none, dst, src;
  Solid(dst, kPixelBgra32, 2, 2, 1, 2, 3, 4);
  // An empty source is refused with 2 and the destination keeps its old pixels.
  EXPECT_EQ(CopyWithOpaqueAlpha(dst, none), 2);
  EXPECT_EQ(std::vector<int>(At(dst, 0, 0), At(dst, 0, 0) + 4), (std::vector<int>{1, 2, 3, 4}));
  Solid(src, kPixelBgra32, 2, 2, 9, 8, 7, 6);
  EXPECT_EQ(CopyWithOpaqueAlpha(dst, src), 0);
  EXPECT_EQ(std::vector<int>(At(dst, 1, 1), At(dst, 1, 1) + 4), (std::vector<int>{9, 8, 7, 255}));
  LImageBuffer rgba;
  Solid(rgba, kPixelRgba32, 2, 2, 9, 8, 7, 6);
  // With an RGBA32 picture as both arguments the call reports success but alpha stays 6, so a 0
  // here does not promise opaque alpha.
  EXPECT_EQ(CopyWithOpaqueAlpha(rgba, rgba), 0);
  EXPECT_EQ(At(rgba, 0, 0)[3], 6);

  LImageBuffer a, b;
  Pattern(a, 64, 48);
  Pattern(b, 64, 48);
  EXPECT_EQ(ImageMeanSquaredError(a, b), 0);
  EXPECT_FALSE(ImagesDifferNoticeably(a, b));
  Solid(b, kPixelBgra32, 64, 48, 0, 0, 0, 0);
  EXPECT_TRUE(ImagesDifferNoticeably(a, b));
  // Small pictures use the whole measure: one pixel off by 255 in all four
  // bytes of 16 x 16 is 255^2 / 256 = 254 on average, below 2025.
  Solid(a, kPixelBgra32, 16, 16, 0, 0, 0, 0);
  Solid(b, kPixelBgra32, 16, 16, 0, 0, 0, 0);
  std::memset(b.GetBits(), 255, 4);
  EXPECT_NEAR(ImageMeanSquaredError(a, b), 255.0 * 255.0 / 256.0, 1e-9);
  EXPECT_FALSE(ImagesDifferNoticeably(a, b));
  LImageBuffer other;
  Solid(other, kPixelBgr24, 16, 16, 0, 0, 0, 0);
  // Formats that differ cannot be compared byte by byte; -1 marks that, as a mean of squares is
  // never negative.
  EXPECT_EQ(ImageMeanSquaredError(a, other), -1);

  Solid(a, kPixelBgra32, 1, 1, 100, 200, 50, 9);
  Solid(b, kPixelBgra32, 1, 1, 200, 100, 250, 3);
  // Weight 255 takes the colour wholly from b, yet alpha 9 remains that of a.
  BlendTowardImage(a, b, 255);
  EXPECT_EQ(std::vector<int>(At(a, 0, 0), At(a, 0, 0) + 4), (std::vector<int>{200, 100, 250, 9}));
  // The blend above overwrote a, so it is filled again before the overlay.
  Solid(a, kPixelBgra32, 1, 1, 100, 200, 50, 9);
  OverlayBlendImage(a, b, 255);
  // d < 128: d s >> 7; else 255 - ((255 - d)(255 - s) >> 7).
  EXPECT_EQ(std::vector<int>(At(a, 0, 0), At(a, 0, 0) + 4),
            (std::vector<int>{(100 * 200) >> 7, 255 - ((55 * 155) >> 7), (50 * 250) >> 7, 9}));
}

TEST(PixelKernelsTest, RowLerpMixesNeighbours) {
  const uint8_t row[12] = {0, 0, 0, 0, 128, 128, 128, 128, 255, 255, 255, 255};
  uint8_t out[8];
  // Start and step are 16.16 fixed point: 0x8000 is position 0.5 and 0x10000 one whole pixel, so
  // the two outputs sit at 0.5 and 1.5. The second reads pixels 1 and 2, the last of the row.
  LerpRowBgra32(out, row, 2, 0x8000, 0x10000);  // halfway between 0-1 and 1-2
  // Weights have 7 bits and 64 is added to round: (64 * 0 + 64 * 128 + 64) >> 7 = 64. The next
  // check works out to 24576 >> 7 = 192.
  EXPECT_EQ(out[0], 64);
  EXPECT_EQ(out[4], (64 * 128 + 64 * 255 + 64) >> 7);
  uint8_t out24[3];
  const uint8_t row24[6] = {10, 20, 30, 110, 120, 130};
  LerpRowRgb24(out24, row24, 1, 0, 0);
  EXPECT_EQ(std::vector<int>(out24, out24 + 3), (std::vector<int>{10, 20, 30}));
}

TEST(WarpKernelsTest, WavesAndRippleWithoutAmplitudeCopy) {
  LImageBuffer src, dst;
  Pattern(src, 40, 30);
  // dst gets only a format here, not an Allocate; the check after the call makes sure that it
  // holds pixels by then.
  dst.SetFormat(src.Format());
  LWaveSettings s;
  s.phase = 1.0;
  WarpWaves(dst, src, s);
  ASSERT_TRUE(dst.IsValid());
  EXPECT_EQ(ImageMeanSquaredError(dst, src), 0);
  LImageBuffer rippled;
  rippled.Allocate(src.Format());
  ApplyRippleDisplacement(0, 0, rippled, src);
  EXPECT_EQ(ImageMeanSquaredError(rippled, src), 0);
  // A destination of another size than the source is left as it was. Source alpha is at least 200,
  // so one copied pixel would break the check for 0.
  LImageBuffer small;
  small.Allocate(LImageFormat(kPixelBgra32, 3, 3));
  small.Clear();
  ApplyRippleDisplacement(0.1, 0.1, small, src);
  EXPECT_EQ(At(small, 0, 0)[3], 0);
}

// FFmpeg's hflip and vflip are the judges of the flips.
TEST(WarpKernelsTest, FlipsMatchFfmpeg) {
  // Odd sizes give a middle column and row that must stay in place in a flip.
  const int32_t w = 37, h = 21;
  LImageBuffer src;
  Pattern(src, w, h);
  std::string raw;
  // Rows are joined without their stride padding, because ffmpeg reads raw video as tightly packed
  // pixels.
  for (int32_t y = 0; y < h; ++y) raw.append(reinterpret_cast<const char*>(At(src, 0, y)), w * 4);
  ScratchFolder folder;
  WriteBytes(folder.Native("in.bgra"), raw);
  struct Case {
    int32_t mode;
    const char* filter;
  };
  // The mode works as two bits: 1 mirrors left to right, 2 top to bottom, 3 does both. A mode of 4
  // is refused with 2 at the end of this test.
  for (const Case& c : {Case{1, "hflip"}, Case{2, "vflip"}, Case{3, "hflip,vflip"}}) {
    const std::string out = folder.Native(std::string("out") + std::to_string(c.mode) + ".bgra");
    // Raw video has no header, so size and pixel format must be given before the input; -y lets
    // ffmpeg overwrite, and -nostdin keeps it off the test's own input.
    const std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s " + std::to_string(w) + "x" +
                                std::to_string(h) + " -i '" + folder.Native("in.bgra") + "' -vf " + c.filter +
                                " -f rawvideo -pix_fmt bgra '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string expected = ReadBytes(out);
    LImageBuffer flipped;
    ASSERT_EQ(FlipImage(c.mode, src, flipped), 0);
    std::string got;
    for (int32_t y = 0; y < h; ++y) got.append(reinterpret_cast<const char*>(At(flipped, 0, y)), w * 4);
    EXPECT_EQ(got, expected) << c.filter;
  }
  // In place gives the same as into another buffer.
  LImageBuffer copy, other;
  ASSERT_TRUE(copy.CopyFrom(src));
  ASSERT_EQ(FlipImage(3, copy, copy), 0);
  ASSERT_EQ(FlipImage(3, src, other), 0);
  EXPECT_EQ(ImageMeanSquaredError(copy, other), 0);
  EXPECT_EQ(FlipImage(4, src, other), 2);
}

TEST(NonLocalMeansTest, SearchRadiusZeroKeepsAndNoiseSmooths) {
  LImageBuffer frame, copy;
  Pattern(frame, 24, 20);
  ASSERT_TRUE(copy.CopyFrom(frame));
  LSilentProgressSink sink;
  LNonLocalMeansParams still;
  still.sigma = 10;
  // With radius 0 the only candidate is the pixel itself, so the weighted mean returns it
  // unchanged however strong sigma is.
  still.searchRadius = 0;
  ASSERT_EQ(NonLocalMeansDenoise(still, sink, frame), 0);
  EXPECT_EQ(ImageMeanSquaredError(frame, copy), 0);

  // Grey 128 with +-20 noise: the denoised picture lies closer to 128.
  LImageBuffer noisy;
  Solid(noisy, kPixelBgra32, 24, 24, 128, 128, 128, 255);
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      uint8_t* p = noisy.GetBits() + y * noisy.stride0 + 4 * x;
      // d takes the five values -20 to 20 in steps of 10, and five neighbours in a row hold each
      // once, so the noise averages out to 0. The squared error is about 200 a colour byte, or 150
      // with the unchanged alpha counted in; the denoiser must at least halve it.
      const int d = ((x * 7 + y * 13) % 5 - 2) * 10;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(128 + d);
    }
  LImageBuffer flat;
  Solid(flat, kPixelBgra32, 24, 24, 128, 128, 128, 255);
  const double before = ImageMeanSquaredError(noisy, flat);
  LNonLocalMeansParams p;
  p.sigma = 1.0f;
  p.smoothing = 1;
  p.patchRadius = 1;
  p.searchRadius = 3;
  ASSERT_EQ(NonLocalMeansDenoise(p, sink, noisy), 0);
  EXPECT_LT(ImageMeanSquaredError(noisy, flat), before / 2);
  EXPECT_EQ(At(noisy, 5, 5)[3], 255);

  // In a picture of one colour every weighted mean is that colour, so this checks that a narrow
  // picture of 11 columns is accepted and left intact.
  LImageBuffer small;
  Solid(small, kPixelBgra32, 11, 40, 1, 2, 3, 4);
  EXPECT_EQ(NonLocalMeansDenoise(p, sink, small), 0);
  EXPECT_EQ(At(small, 3, 3)[0], 1);
}

}  // namespace
