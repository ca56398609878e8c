// The kernel nodes of the colour, stylise and distortion effects, Crop and
// Zoom, the aspect-ratio fits and Censor: the values they read at a frame's
// place in the clip and the pictures they give. FFmpeg judges the flips,
// the centred crop and the letterbox.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "NodeTestSupport.h"
#include "effects/AspectRatioNodes.h"
#include "effects/CensorNode.h"
#include "effects/CropZoomNode.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectRenderers.h"
#include "effects/EffectTypes.h"
#include "effects/StyliseNodes.h"
#include "effects/kernels/StyliseKernels.h"
#include "project/Effect.h"

namespace {

// The render classes are registered before MakeEffect runs, so a test can ask for a type without
// its own set-up. An unknown type comes back as null, and without text the effect keeps its
// defaults.
std::unique_ptr<LEffect> Effect(int32_t typeId, const char* text = nullptr) {
  RegisterEffectRenderClasses();
  std::unique_ptr<LEffect> e(MakeEffect(typeId));
  if (e && text) e->ReadParams(text);
  return e;
}

// One frame at time 0 of the picture through the effect's node; the frame's
// size comes back in w and h.
Pixels RunNode(const LEffect& effect, int32_t& w, int32_t& h, const Pixels& in, int64_t time = 0) {
  // The source holds one picture stamped with the wanted time. Tests that leave time out therefore
  // look at the very start of the clip.
  LFrameSourcePtr source(new PictureSource(w, h, in, {time}, 10000));
  LFrameSourcePtr node;
  LImageFormat target(kPixelBgra32, w, h);
  // When the builder declines the effect, the source takes the node's place, so the caller gets
  // the input picture back and no null node is read.
  if (!BuildRenderedEffectNode(node, source, effect, target)) node = source;
  CancelSink sink;
  LVideoFrame frame;
  // A failed read gives an empty result and leaves w and h as they were. Callers check the size or
  // emptiness before they index into the pixels.
  if (!node->ReadFrame(sink, frame, 0xFFFFFFFF)) return {};
  // The input size is overwritten with the output size here, so a test that runs several cases
  // must set w and h afresh for each one.
  w = frame.buffer.width;
  h = frame.buffer.height;
  return ReadPixels(frame.buffer);
}

// Points at the four bytes of pixel (x, y) in tightly packed rows. There is no range check, and
// the pointer lasts only as long as p does. The cast keeps the index out of 32-bit arithmetic.
const uint8_t* PixelAt(const Pixels& p, int32_t w, int32_t x, int32_t y) { return &p[(size_t(y) * w + x) * 4]; }

// The arguments come in memory order, blue first, which is why the tests below read red at offset
// 2 and alpha at offset 3.
Pixels Colour(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  Pixels p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) p[i] = b, p[i + 1] = g, p[i + 2] = r, p[i + 3] = a;
  return p;
}

TEST(StyliseKernelsTest, AutoLevelsStretchesEachChannel) {
  // With 151 columns the red ramp 50 + x runs from 50 to 200, while blue and green stay flat at
  // 80.
  const int32_t w = 151, h = 10;
  LImageBuffer b;
  Pixels in = Colour(w, h, 80, 80, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) in[(size_t(y) * w + x) * 4 + 2] = static_cast<uint8_t>(50 + x);
  FillBuffer(b, w, h, in);
  CancelSink sink;
  ASSERT_EQ(AutoLevelsImage(sink, b), 0);
  const Pixels out = ReadPixels(b);
  EXPECT_EQ(PixelAt(out, w, 0, 0)[2], 0);
  EXPECT_EQ(PixelAt(out, w, w - 1, 0)[2], 255);
  EXPECT_GE(PixelAt(out, w, 3, 0)[2], 1);
  EXPECT_LE(PixelAt(out, w, w - 4, 0)[2], 254);
  // The expected limits are 51 and 199, one level inside the ramp's ends. Column 75 holds red 125,
  // so 74 * 256 / 149 gives 127 after truncation.
  EXPECT_EQ(PixelAt(out, w, 75, 0)[2], ((125 - 51) << 8) / (199 - 51 + 1));
  EXPECT_EQ(PixelAt(out, w, 10, 3)[0], 128);  // a channel of one value
  EXPECT_EQ(PixelAt(out, w, 10, 3)[1], 128);
}

TEST(StyliseKernelsTest, NeutralColorAdjustBuildsNoTable) {
  LImageBuffer b;
  const Pixels in = PatternPixels(16, 8);
  FillBuffer(b, 16, 8, in);
  CancelSink sink;
  // Starts as true so that the false expected below proves the call wrote the flag.
  bool built = true;
  LColorAdjustSettings neutral;
  ASSERT_EQ(ColorAdjustImage(neutral, sink, b, &built), 0);
  EXPECT_FALSE(built);
  EXPECT_EQ(ReadPixels(b), in);
  LColorAdjustSettings brighter;
  brighter.brightness = 20;
  ASSERT_EQ(ColorAdjustImage(brighter, sink, b, &built), 0);
  EXPECT_TRUE(built);
  // The neutral call left the buffer equal to the input, so this second call starts from the same
  // pixels. Index 2 is the red of the first pixel, raised by 20 and capped at 255.
  EXPECT_EQ(ReadPixels(b)[2], std::min(255, in[2] + 20));
}

TEST(StyliseNodesTest, WrapFlipAndWavesPhase) {
  int32_t w = 8, h = 4;
  const Pixels in = PatternPixels(w, h);
  // 50 % of 8 columns is a shift of 4: output column 6 shows input column (6 + 4) % 8 = 2. The
  // zero y keeps the rows in place.
  auto wrap = Effect(kEffectTypeWrap, "x=value%3D50&y=value%3D0");
  ASSERT_TRUE(wrap);
  Pixels out = RunNode(*wrap, w, h, in);
  ASSERT_EQ(out.size(), in.size());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      EXPECT_EQ(std::memcmp(PixelAt(out, w, x, y), PixelAt(in, w, (x + w / 2) % w, y), 4), 0) << x << "," << y;
  // 150 % wraps like 50 %.
  auto wrap150 = Effect(kEffectTypeWrap, "x=value%3D150");
  LImageBuffer src, a, b;
  FillBuffer(src, w, h, in);
  // The kernel takes fractions where the text has percentages, so 1.5 and 0.5 stand for 150 % and
  // 50 %. The whole turn drops out and both pictures must match.
  ASSERT_TRUE(WrapImage(a, src, 1.5, 0, false));
  ASSERT_TRUE(WrapImage(b, src, 0.5, 0, false));
  EXPECT_EQ(ReadPixels(a), ReadPixels(b));

  // With both flips on, column x reads 7 - x and row y reads 3 - y, which amounts to a half turn.
  auto flip = Effect(kEffectTypeFlip, "horzflip=value%3D1&vertflip=value%3D1");
  ASSERT_TRUE(flip);
  out = RunNode(*flip, w, h, in);
  ASSERT_EQ(out.size(), in.size());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      EXPECT_EQ(std::memcmp(PixelAt(out, w, x, y), PixelAt(in, w, w - 1 - x, h - 1 - y), 4), 0);

  EXPECT_EQ(WavesPhase(1, 0), 0);
  // At speed 1 the phase is back at 0 after 5000 and a quarter turn on at 1250. A negative speed
  // wraps into the positive range, so the same moment gives 3 pi / 2 and not -pi / 2.
  EXPECT_EQ(WavesPhase(1, 5000), 0);
  EXPECT_NEAR(WavesPhase(1, 1250), std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(WavesPhase(-1, 1250), 3 * std::numbers::pi / 2, 1e-12);
}

TEST(StyliseNodesTest, SwitchEffectsActOnlyWhileOn) {
  int32_t w = 4, h = 2;
  const Pixels in = Colour(w, h, 10, 20, 30, 40);
  auto bw = Effect(kEffectTypeBlackAndWhite);
  Pixels out = RunNode(*bw, w, h, in);
  ASSERT_FALSE(out.empty());
  // The weights add up to 256, so the shift by 8 keeps white at 255. Here 250 + 3100 + 2280 =
  // 5630, which gives 21.
  EXPECT_EQ(out[0], (25 * 10 + 155 * 20 + 76 * 30) >> 8);
  EXPECT_EQ(out[3], 40);
  // Switched off, the effect must hand back the same bytes, alpha 40 included.
  auto off = Effect(kEffectTypeBlackAndWhite, "value=0");
  EXPECT_EQ(RunNode(*off, w, h, in), in);
  auto xray = Effect(kEffectTypeXRay);
  out = RunNode(*xray, w, h, in);
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out, in);
  EXPECT_EQ(out[0], out[1]);  // grey, then the same lift on blue and green
}

TEST(CropZoomNodeTest, BlankingKeepsTheRectangle) {
  struct Case {
    const char* text;
    int32_t left, right;  // kept columns [left, right) of 8, all rows
  };
  // On 8 columns 25 % and 75 % are columns 2 and 6. Swapped sides must keep the same strip, equal
  // sides keep nothing, and an empty text leaves the whole picture.
  for (const Case& c : {Case{"x1=value%3D25&x2=value%3D75", 2, 6}, Case{"x1=value%3D75&x2=value%3D25", 2, 6},
                        Case{"x1=value%3D40&x2=value%3D40", 0, 0}, Case{"", 0, 8}}) {
    int32_t w = 8, h = 4;
    const Pixels in = PatternPixels(w, h);
    auto crop = Effect(kEffectTypeCrop, c.text);
    const Pixels out = RunNode(*crop, w, h, in);
    ASSERT_EQ(out.size(), in.size()) << c.text;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool kept = x >= c.left && x < c.right;
        // Blanked pixels are zero in all four bytes, so the cropped area is transparent and not
        // opaque black.
        const uint8_t zero[4] = {};
        EXPECT_EQ(std::memcmp(PixelAt(out, w, x, y), kept ? PixelAt(in, w, x, y) : zero, 4), 0)
            << c.text << " " << x << "," << y;
      }
  }
  double fw, fh;
  // The height is the tighter side: 1080 * 4 / 3 = 1440 fits within 1920, whereas the full width
  // would need 1440 rows.
  FitAspectInside(4.0 / 3.0, 1920, 1080, &fw, &fh);
  EXPECT_DOUBLE_EQ(fw, 1440);
  EXPECT_DOUBLE_EQ(fh, 1080);
}

TEST(CropZoomNodeTest, ZoomScalesTheRectangleToTheOutput) {
  int32_t w = 16, h = 8;
  const Pixels in = Colour(w, h, 1, 2, 3);
  // The rectangle is the top left 8 x 4 of a 16 x 8 picture, so it must be enlarged by two to fill
  // the frame.
  auto zoom = Effect(kEffectTypeZoom, "x1=value%3D0&x2=value%3D50&y1=value%3D0&y2=value%3D50");
  ASSERT_TRUE(zoom);
  const Pixels out = RunNode(*zoom, w, h, in);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  ASSERT_EQ(out.size(), size_t(16 * 8 * 4));
  // The picture is one flat colour, so scaling cannot change a pixel's value. The last corner
  // matching shows that the enlarged rectangle reaches the end of the frame.
  EXPECT_EQ(std::memcmp(PixelAt(out, w, 15, 7), PixelAt(in, w, 0, 0), 4), 0);
}

TEST(AspectRatioNodesTest, SizesAndPlacement) {
  struct Case {
    int32_t type;
    const char* ratio;
    int32_t w, h, outW, outH;
  };
  // Crop takes 72 * 4 / 3 = 96 columns, letterbox grows 64 columns to 64 * 3 / 4 = 48 rows, and
  // stretch turns 6 * 7 / 4 = 10.5 into 10. Numerators of 0, -1 and 10001 leave the size alone.
  for (const Case& c : {Case{kEffectTypeCropToAspect, "aspectrationum=1&aspectratioden=1", 64, 36, 36, 36},
                        Case{kEffectTypeCropToAspect, "aspectrationum=4&aspectratioden=3", 128, 72, 96, 72},
                        Case{kEffectTypeLetterboxToAspect, "aspectrationum=4&aspectratioden=3", 64, 36, 64, 48},
                        Case{kEffectTypeStretchToAspect, "aspectrationum=7&aspectratioden=4", 40, 6, 10, 6},
                        Case{kEffectTypeBlurPadToAspect, "aspectrationum=16&aspectratioden=9", 48, 36, 64, 36},
                        Case{kEffectTypeCropToAspect, "aspectrationum=0&aspectratioden=1", 64, 36, 64, 36},
                        Case{kEffectTypeCropToAspect, "aspectrationum=-1&aspectratioden=1", 64, 36, 64, 36},
                        Case{kEffectTypeCropToAspect, "aspectrationum=10001&aspectratioden=1", 64, 36, 64, 36}}) {
    // These are copies because RunNode replaces them with the node's output size, which is then
    // compared with the case.
    int32_t w = c.w, h = c.h;
    auto e = Effect(c.type, c.ratio);
    ASSERT_TRUE(e);
    const Pixels out = RunNode(*e, w, h, PatternPixels(c.w, c.h));
    EXPECT_EQ(w, c.outW) << c.ratio;
    EXPECT_EQ(h, c.outH) << c.ratio;
    EXPECT_EQ(out.size(), size_t(c.outW) * c.outH * 4);
  }
  // The radius is a percentage of the shorter side: 12.5 % of 1080 is 135, where the width would
  // give 240.
  EXPECT_DOUBLE_EQ(BlurPadRadius(12.5, 1920, 1080), 135);
  // Letterbox 4:3 of 64 x 36: the picture in rows 6 .. 41 of 48.
  int32_t w = 64, h = 36;
  const Pixels in = Colour(w, h, 9, 9, 9);
  // The temporary effect lives until the end of this statement, which is long enough for RunNode
  // to build and read the node.
  const Pixels out = RunNode(*Effect(kEffectTypeLetterboxToAspect, "aspectrationum=4&aspectratioden=3"), w, h, in);
  ASSERT_EQ(h, 48);
  EXPECT_EQ(PixelAt(out, w, 10, 5)[0], 0);
  EXPECT_EQ(PixelAt(out, w, 10, 6)[0], 9);
  EXPECT_EQ(PixelAt(out, w, 10, 41)[0], 9);
  EXPECT_EQ(PixelAt(out, w, 10, 42)[0], 0);
}

// FFmpeg's crop and pad are the judges of the centred crop and the
// letterbox.
TEST(AspectRatioNodesTest, CropAndLetterboxMatchFfmpeg) {
  struct Case {
    int32_t type;
    const char* ratio;
    int32_t w, h;
    const char* filter;
  };
  // The filter texts hold the offsets worked out by hand: (192 - 108) / 2 = 42 columns cut from
  // the left, and (192 - 144) / 2 = 24 columns of bar.
  for (const Case& c : {Case{kEffectTypeCropToAspect, "aspectrationum=1&aspectratioden=1", 192, 108, "crop=108:108:42:0"},
                        Case{kEffectTypeLetterboxToAspect, "aspectrationum=16&aspectratioden=9", 144, 108,
                             "pad=192:108:24:0:black"}}) {
    int32_t w = c.w, h = c.h;
    const Pixels in = PatternPixels(w, h);
    std::string messages;
    const Pixels expected = RunFfmpegFilter(in, w, h, c.filter, &messages);
    ASSERT_FALSE(expected.empty()) << messages;
    const Pixels out = RunNode(*Effect(c.type, c.ratio), w, h, in);
    ASSERT_EQ(out.size(), expected.size()) << c.filter;
    // Mismatched bytes are counted so that a failure reports one number and not a line per pixel.
    // Alpha is left out of the comparison.
    size_t differ = 0;
    for (size_t i = 0; i < out.size(); i += 4)
      for (int k = 0; k < 3; ++k) differ += out[i + k] != expected[i + k];
    EXPECT_EQ(differ, 0u) << c.filter;
  }
}

TEST(CensorNodeTest, BoxDarkenAndPixelate) {
  // A size of 10 reaches 10 % of the frame to either side of the centre: 960 - 192 = 768 to 960 +
  // 192 = 1152 across, and 540 - 108 = 432 to 540 + 108 = 648 down.
  const LCensorBox box = CensorBoxOf(0, 0, 10, 10, 1920, 1080);
  EXPECT_EQ(box.left, 768);
  EXPECT_EQ(box.right, 1152);
  EXPECT_EQ(box.top, 432);
  EXPECT_EQ(box.bottom, 648);

  // At intensity 0 the colour inside the box is kept and at 50 it is already black. In both cases
  // the box turns opaque while the input's alpha of 30 survives outside.
  for (int intensity : {0, 50}) {
    int32_t w = 20, h = 10;
    const Pixels in = Colour(w, h, 100, 110, 120, 30);
    auto censor = Effect(kEffectTypeCensor, intensity ? "type=0&intensity=value%3D50" : "type=0&intensity=value%3D0");
    ASSERT_TRUE(censor);
    const Pixels out = RunNode(*censor, w, h, in);
    ASSERT_EQ(out.size(), in.size());
    const uint8_t* inside = PixelAt(out, w, 10, 5);
    EXPECT_EQ(inside[0], intensity ? 0 : 100);
    EXPECT_EQ(inside[3], 255);
    EXPECT_EQ(PixelAt(out, w, 0, 0)[3], 30);  // outside the box
  }

  LImageBuffer src, dst;
  Pixels in(100 * 100 * 4);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 31 % 251);
  FillBuffer(src, 100, 100, in);
  // The target starts as zeros at the right size, so what is compared below was written by
  // PixelateImage.
  FillBuffer(dst, 100, 100, Pixels(in.size()));
  PixelateImage(dst, src, 16);
  const Pixels out = ReadPixels(dst);
  // The last block of a row spans columns 96 .. 99 and rows 96 .. 99.
  for (int c = 0; c < 4; ++c) {
    // 100 is 6 * 16 + 4, so the corner block is cut to 4 x 4. Its mean divides by those 16 pixels
    // and not by the 256 of a full block.
    uint32_t sum = 0;
    for (int32_t y = 96; y < 100; ++y)
      for (int32_t x = 96; x < 100; ++x) sum += PixelAt(in, 100, x, y)[c];
    EXPECT_EQ(PixelAt(out, 100, 99, 99)[c], sum / 16) << c;
    EXPECT_EQ(PixelAt(out, 100, 96, 96)[c], sum / 16) << c;
  }
  // Pixel (95, 95) closes the full block before the cut one. A different value shows that the
  // small remainder was not merged into its neighbour.
  EXPECT_NE(std::memcmp(PixelAt(out, 100, 95, 95), PixelAt(out, 100, 96, 96), 4), 0);
}

}  // namespace
