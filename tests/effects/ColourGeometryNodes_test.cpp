// The colour, transparency and geometry nodes: the values they derive from
// their effects and the pictures they leave. FFmpeg's negate, transpose and
// colorchannelmixer judge Negative, Rotate and Sepia. Number fields are
// nested parameter texts ("intensity=value%3D100").
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "NodeTestSupport.h"
#include "effects/ColourNodes.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectRenderers.h"
#include "effects/EffectTypes.h"
#include "effects/FadeInEffect.h"
#include "effects/GeometryDistortionNodes.h"
#include "effects/SimpleTextOverlayEffect.h"
#include "effects/SpeedRampEffect.h"
#include "effects/SplitScreenEffect.h"
#include "effects/TimingRotateEffects.h"
#include "project/Effect.h"

namespace {

// Registers the classes before making the effect, so each test can run alone or in any order.
// Without a text the effect keeps its initial values, which can differ from reading an empty text.
// The caller owns the result.
std::unique_ptr<LEffect> Effect(int32_t typeId, const char* text = nullptr) {
  RegisterEffectRenderClasses();
  std::unique_ptr<LEffect> e(MakeEffect(typeId));
  if (e && text) e->ReadParams(text);
  return e;
}

// When the node gives no frame, ok stays false and the other fields keep their zero values.
struct LRead {
  bool ok = false;
  int32_t width = 0, height = 0;
  int64_t time = 0;
  Pixels pixels;
};

// Runs one picture through the node built for the effect. The source holds a single frame at the
// given time, so tests of effects that change over time choose the moment with that argument. The
// checks in here are EXPECTs because gtest's ASSERT macros need a function that returns nothing.
LRead ReadThrough(const LEffect& effect, int32_t w, int32_t h, const Pixels& in, int64_t time = 0,
                  int64_t length = 10000, LImageFormat target = LImageFormat()) {
  LFrameSourcePtr source(new PictureSource(w, h, in, {time}, length));
  LFrameSourcePtr node;
  // An invalid target means the caller gave none: use 32-bit BGRA at the size of the input.
  if (!target.IsValid()) target = LImageFormat(kPixelBgra32, w, h);
  EXPECT_TRUE(BuildRenderedEffectNode(node, source, effect, target));
  CancelSink sink;
  LVideoFrame frame;
  LRead r;
  r.ok = node->ReadFrame(sink, frame, 0xFFFFFFFF);
  if (!r.ok) return r;
  r.width = frame.buffer.width, r.height = frame.buffer.height, r.time = frame.time;
  // Takes the pixels out while the frame is still alive, since the frame ends with this function.
  r.pixels = ReadPixels(frame.buffer);
  return r;
}

// A failed read comes back as an empty list, so tests that index into the result check for that
// first.
Pixels Through(const LEffect& effect, int32_t w, int32_t h, const Pixels& in, int64_t time = 0) {
  return ReadThrough(effect, w, h, in, time).pixels;
}

// The arguments follow the byte order in memory, blue first, so (200, 0, 0) is pure blue. Widening
// w first keeps the size from overflowing 32 bits.
Pixels Colour(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  Pixels p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) p[i] = b, p[i + 1] = g, p[i + 2] = r, p[i + 3] = a;
  return p;
}

TEST(ColourNodesTest, TemperatureWeights) {
  struct Case {
    int32_t e;
    uint8_t red[3], green[3], blue[3];  // each from R, G, B
  } cases[] = {
      {100, {255, 39, 60}, {0, 216, 60}, {0, 0, 134}},
      {-100, {133, 0, 0}, {60, 215, 0}, {60, 39, 255}},
  };
  // The weights are grouped by source channel, three targets each, while the expected arrays are
  // grouped by target. That is why the index is from * 3 plus the target.
  for (const Case& c : cases) {
    uint8_t w[9];
    BuildTemperatureWeights(c.e, w);
    for (int from = 0; from < 3; ++from) {
      EXPECT_EQ(w[from * 3 + 0], c.red[from]) << c.e;
      EXPECT_EQ(w[from * 3 + 1], c.green[from]) << c.e;
      EXPECT_EQ(w[from * 3 + 2], c.blue[from]) << c.e;
    }
  }
  // 100 lowers pure blue to 134/256 of itself.
  const Pixels out = Through(*Effect(kEffectTypeTemperature, "value=100"), 2, 2, Colour(2, 2, 200, 0, 0));
  ASSERT_FALSE(out.empty());
  // The weight is out of 256 and the product is cut off, not rounded: 200 * 134 = 26800, and
  // shifted by 8 that gives 104.
  EXPECT_EQ(out[0], (200 * 134) >> 8);
  EXPECT_EQ(Through(*Effect(kEffectTypeTemperature, "value=0"), 2, 2, Colour(2, 2, 200, 10, 3)), Colour(2, 2, 200, 10, 3));
}

TEST(ColourNodesTest, PosterizePixelateAndSaturationValues) {
  // The inputs are the two ends of each band of 64. The outer bands snap to 0 and 255, and the
  // inner ones go to their middle: 64 + 32 = 96 and 128 + 32 = 160.
  const uint8_t in[] = {0, 63, 64, 127, 128, 191, 192, 255};
  const uint8_t want[] = {0, 0, 96, 96, 160, 160, 255, 255};
  for (size_t i = 0; i < sizeof in; ++i) {
    const uint8_t px[4] = {in[i], in[i], in[i], 77};
    uint8_t out[4];
    PosterizePixel(64, 32, px, out);
    EXPECT_EQ(out[0], want[i]) << int(in[i]);
    // Alpha is carried over and not put into bands.
    EXPECT_EQ(out[3], 77);
  }
  // 5 percent of 1080 is 54. At 0.1 percent that would be 1.08, which is cut to 1, and a value
  // that is no number also gives 1, so the block side does not reach 0.
  EXPECT_EQ(PixelateBlockSide(5, 1920, 1080), 54);
  EXPECT_EQ(PixelateBlockSide(0.1, 1920, 1080), 1);
  EXPECT_EQ(PixelateBlockSide(NAN, 1920, 1080), 1);
  EXPECT_DOUBLE_EQ(SaturationFactor(0), 1);
  EXPECT_NEAR(SaturationFactor(-50), std::pow(10, -0.5), 1e-12);
  // The lowest setting leaves the curve on purpose of removing colour: at the rate seen at -50 it
  // would be 10 to the power -1, a tenth of the colour, while this is practically none. The
  // tolerance is tiny because the value itself is only about 1.3e-11.
  EXPECT_NEAR(SaturationFactor(-100), std::pow(10, -10.9), 1e-20);
  EXPECT_NEAR(SaturationFactor(100), 3, 1e-12);
}

TEST(ColourNodesTest, FadeInAndTintPictures) {
  LFadeInEffect fade;
  fade.durationMs = 2000;
  const Pixels in = Colour(3, 2, 10, 20, 30, 255);
  // Alpha grows in line with time over 2000 ms: halfway it is 127.5, rounded up to 128. Past the
  // end it stays at 255.
  struct Case {
    int64_t time;
    int alpha;
  } cases[] = {{0, 0}, {1000, 128}, {2000, 255}, {5000, 255}};
  for (const Case& c : cases) {
    const Pixels out = Through(fade, 3, 2, in, c.time);
    ASSERT_FALSE(out.empty()) << c.time;
    EXPECT_EQ(out[3], c.alpha) << c.time;
  }
  // Tint at 100 makes every pixel the tint colour; at 0 it keeps the picture.
  EXPECT_EQ(Through(*Effect(kEffectTypeTint, "red=value%3D200&green=value%3D100&blue=value%3D50&intensity=value%3D100"), 3, 2, in),
            Colour(3, 2, 50, 100, 200));
  EXPECT_EQ(Through(*Effect(kEffectTypeTint, "red=value%3D200&green=value%3D100&blue=value%3D50&intensity=value%3D0"), 3, 2, in), in);
}

TEST(ColourNodesTest, NegativeMatchesFfmpegAndSepiaMatchesChannelMixer) {
  const int32_t w = 64, h = 48;
  const Pixels in = PatternPixels(w, h);
  std::string messages;
  const Pixels negated = RunFfmpegFilter(in, w, h, "negate", &messages);
  // The helper returns no pixels when FFmpeg fails, and its messages then explain why. Without
  // this check the comparison would blame the node.
  ASSERT_FALSE(negated.empty()) << messages;
  EXPECT_EQ(Through(*Effect(kEffectTypeNegative), w, h, in), negated);

  // The red weights add up to 1.09, so bright pixels have to be clipped: white would give 278 and
  // must stop at 255. Green and blue add up to 0.96 and 0.71.
  const Pixels mixed = RunFfmpegFilter(
      in, w, h,
      "colorchannelmixer=rr=0.311:rg=0.623:rb=0.156:gr=0.24:gg=0.56:gb=0.16:br=0.237:bg=0.394:bb=0.079", &messages);
  ASSERT_FALSE(mixed.empty()) << messages;
  const Pixels sepia = Through(*Effect(kEffectTypeSepia, "value=100"), w, h, in);
  // The sizes must match before the loop, which indexes both lists with one counter.
  ASSERT_EQ(sepia.size(), mixed.size());
  // The mixer rounds each of its three products; the sepia step truncates
  // the exact sum: they can differ by 2.
  for (size_t i = 0; i < sepia.size(); ++i) ASSERT_NEAR(sepia[i], mixed[i], 2) << i;
}

TEST(ColourNodesTest, TwoToneUniformFrameIsDark) {
  auto twoTone = Effect(kEffectTypeTwoTone);
  // A uniform frame's luma equals its mean, the threshold: not above it.
  LFrameSourcePtr source(new PictureSource(2, 2, Colour(2, 2, 100, 100, 100), {0}, 10000));
  LFrameSourcePtr node;
  ASSERT_TRUE(BuildRenderedEffectNode(node, source, *twoTone, LImageFormat(kPixelBgra32, 2, 2)));
  CancelSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(node->ReadFrame(sink, frame, 0xFFFFFFFF));
  // Pixels not above the threshold take the darker tone, which is black in a new effect, so the
  // whole frame turns black and stays opaque.
  EXPECT_EQ(ReadPixels(frame.buffer), Colour(2, 2, 0, 0, 0));
}

TEST(ColourNodesTest, GreenScreenKeysAndFeathers) {
  // At full smoothing the radius is 162, which is 15 percent of 1080. At 0 there is no feathering.
  EXPECT_EQ(GreenScreenFeatherRadius(1920, 1080, 1), 162);
  EXPECT_EQ(GreenScreenFeatherRadius(1920, 1080, 0), 0);
  // Left half key green, right half red: the green half vanishes.
  Pixels in = Colour(8, 4, 0, 255, 0);
  // Turns the right half red by clearing the green byte and filling the red one; alpha stays at
  // 255.
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) in[(y * 8 + x) * 4 + 1] = 0, in[(y * 8 + x) * 4 + 2] = 255;
  // Feathering is off (fe is 0), so alpha is not blended across the edge and the pixels on both
  // sides of it can be checked for exactly 0 and 255.
  auto key = Effect(kEffectTypeGreenScreen, "bg=value%3D20&fg=value%3D21&r=value%3D0&g=value%3D255&b=value%3D0&"
                                            "fe=value%3D0&mode=1");
  const Pixels out = Through(*key, 8, 4, in);
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(out[3], 0);
  // Column 4 is the first red pixel, right beside the keyed half.
  EXPECT_EQ(out[(4) * 4 + 3], 255);
}

TEST(GeometryNodesTest, MirrorModes) {
  // One row of five pixels whose blue byte is the column.
  Pixels row(5 * 4, 255);
  for (int x = 0; x < 5; ++x) row[x * 4] = static_cast<uint8_t>(x);
  // Reads the blue byte of each pixel, where the test stored the column or row number. The result
  // therefore tells which source position each output pixel came from.
  auto columns = [](const Pixels& p) {
    std::vector<int> c;
    for (size_t i = 0; i < p.size(); i += 4) c.push_back(p[i]);
    return c;
  };
  // Mode 0 keeps the left side and fills column x from column 5 - x: 3 takes 2 and 4 takes 1, so
  // the middle column appears twice. Mode 1 fills from 4 - x and repeats nothing around the
  // middle.
  EXPECT_EQ(columns(Through(*Effect(kEffectTypeMirror, "mirrordirection=0"), 5, 1, row)),
            (std::vector<int>{0, 1, 2, 2, 1}));
  EXPECT_EQ(columns(Through(*Effect(kEffectTypeMirror, "mirrordirection=1"), 5, 1, row)),
            (std::vector<int>{4, 3, 2, 3, 4}));
  // Rows: mode 2 copies the top into the bottom.
  Pixels col(3 * 4, 255);
  for (int y = 0; y < 3; ++y) col[y * 4] = static_cast<uint8_t>(y);
  EXPECT_EQ(columns(Through(*Effect(kEffectTypeMirror, "mirrordirection=2"), 1, 3, col)), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(columns(Through(*Effect(kEffectTypeMirror, "mirrordirection=3"), 1, 3, col)), (std::vector<int>{2, 1, 2}));
  // The node can still be built with an unknown direction; it is reading a frame that fails.
  EXPECT_FALSE(ReadThrough(*Effect(kEffectTypeMirror, "mirrordirection=7"), 5, 1, row).ok);
}

TEST(GeometryNodesTest, SplitScreenPlacesItsPart) {
  LSplitPlacement at;
  // Parts are counted along the rows from 0. In a 2 by 2 layout part 3 is column 1, row 1, so a
  // full-size picture is halved and starts at (960, 540).
  ASSERT_TRUE(PlaceSplitPart(2, 2, 3, 1, 1, 0.5, 0.5, 1920, 1080, 1920, 1080, &at));
  EXPECT_EQ(at.x, 960);
  EXPECT_EQ(at.y, 540);
  EXPECT_EQ(at.width, 960);
  EXPECT_EQ(at.height, 540);
  // A layout with no columns and an unknown mode are both refused, and the caller has to check the
  // result before using the placement.
  EXPECT_FALSE(PlaceSplitPart(0, 2, 3, 1, 1, 0.5, 0.5, 1920, 1080, 1920, 1080, &at));
  EXPECT_FALSE(PlaceSplitPart(2, 2, 3, 5, 1, 0.5, 0.5, 1920, 1080, 1920, 1080, &at));
  // A damaged scale is capped rather than asking for a huge picture.
  ASSERT_TRUE(PlaceSplitPart(1, 1, 0, 1, 1e12, 0.5, 0.5, 100, 100, 100, 100, &at));
  EXPECT_LE(at.width, 16384);

  // The node on a small picture: the bottom-right quarter holds it, the rest
  // is transparent.
  LSplitScreenEffect split;
  split.ReadParams("partindex=3&layoutX=2&layoutY=2&mode=1");
  // The text above does not name these three, so they are set here to match the plain centred
  // placement.
  split.scale.value = 1, split.hbias.value = 0.5, split.vbias.value = 0.5;
  const LRead r = ReadThrough(split, 8, 4, Colour(8, 4, 9, 9, 9), 0, 10000, LImageFormat(kPixelBgra32, 8, 4));
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.width, 8);
  // On the 8 by 4 target, part 3 covers columns 4 to 7 and rows 2 and 3. Checking alpha alone is
  // enough to see where the picture lies.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(r.pixels[(y * 8 + x) * 4 + 3], (x >= 4 && y >= 2) ? 255 : 0) << x << y;
}

TEST(GeometryNodesTest, RotateTurnsLikeTransposeAndFlips) {
  // Quarter turns swap width and height whichever way they go, negative angles included.
  for (int degrees : {90, 270, -90}) {
    LRotateEffect rotate;
    rotate.rotation = degrees;
    int32_t w = 1920, h = 1080;
    rotate.AdjustOutputSize(&w, &h);
    EXPECT_EQ(w, 1080) << degrees;
    EXPECT_EQ(h, 1920) << degrees;
  }
  // Half turns and no turn keep the size.
  for (int degrees : {180, -180, 0}) {
    LRotateEffect rotate;
    rotate.rotation = degrees;
    int32_t w = 1920, h = 1080;
    rotate.AdjustOutputSize(&w, &h);
    EXPECT_EQ(w, 1920) << degrees;
  }
  // The sides differ, so a node that forgot to swap them could not pass.
  const int32_t w = 32, h = 20;
  const Pixels in = PatternPixels(w, h);
  std::string messages;
  const Pixels clockwise = RunFfmpegFilter(in, w, h, "transpose=clock", &messages);
  ASSERT_FALSE(clockwise.empty()) << messages;
  LRotateEffect rotate;
  rotate.rotation = 90;
  const LRead r = ReadThrough(rotate, w, h, in);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, h);
  EXPECT_EQ(r.height, w);
  EXPECT_EQ(r.pixels, clockwise);
  rotate.rotation = -90;
  // The turn comes first and the flip second, as in the filter chain below. The other order would
  // give a different picture, because a horizontal flip before a quarter turn acts as a vertical
  // one after it.
  rotate.horizontalFlip.value = 1;
  const Pixels flipped = RunFfmpegFilter(in, w, h, "transpose=cclock,hflip", &messages);
  EXPECT_EQ(ReadThrough(rotate, w, h, in).pixels, flipped);
}

TEST(GeometryNodesTest, RippleAndRaindropsOverTime) {
  // Starts at 1 so that the zeros below must have been written by the call.
  double wx = 1, wy = 1;
  RippleWaves(0, &wx, &wy);
  EXPECT_EQ(wx, 0);
  EXPECT_EQ(wy, 0);
  const Pixels in = PatternPixels(40, 30);
  // With both waves at 0 no pixel moves, so the first frame equals the input exactly.
  EXPECT_EQ(Through(*Effect(kEffectTypeRipple), 40, 30, in, 0), in);

  const std::vector<LRaindrop> drops = ScheduleRaindrops(1234, 2, 10000);
  ASSERT_EQ(drops.size(), 2u);
  // With 2 and 10000 the drops start 500 ms apart, both within the last 1000 ms before 10000.
  EXPECT_EQ(drops[0].startMs, 9000);
  EXPECT_EQ(drops[1].startMs, 9500);
  for (const LRaindrop& d : drops) {
    EXPECT_GE(d.size, 0.3);
    EXPECT_LE(d.size, 1.0);
  }
  // The same time gives the same drops.
  const std::vector<LRaindrop> again = ScheduleRaindrops(1234, 2, 10000);
  // No state is carried between calls, so reading the same moment again shows the same drops.
  EXPECT_EQ(again[1].x, drops[1].x);
  EXPECT_TRUE(ScheduleRaindrops(1234, 0, 10000).empty());
  // The number of drops is capped at 1000, however large the setting.
  EXPECT_LE(ScheduleRaindrops(1234, 1e9, 10000).size(), 1000u);
}

TEST(TimingRotateClassesTest, TextsReadAndWrite) {
  struct Case {
    const char* text;
    uint64_t count;
  } counts[] = {{"frmc=0", 0}, {"frmc=25", 10}, {"", 1}, {"frmc=", 1}, {"frmc=-3", 1}};
  // The count is limited to 10 and may be 0, but a missing, empty or negative one reads as 1. A
  // zero in the text is therefore not the same as no text.
  for (const Case& c : counts) {
    LFrameInterpolationEffect e;
    e.ReadParams(c.text);
    EXPECT_EQ(e.frameCount, c.count) << c.text;
  }
  LFreezeFrameEffect freeze;
  freeze.enabled = 1;
  freeze.timeMs = 5000000000;  // beyond 32 bits: written whole
  LStringA text;
  freeze.WriteParams(&text);
  LFreezeFrameEffect back;
  back.ReadParams(text.c_str());
  EXPECT_TRUE(back.Equals(freeze));

  LRotateEffect rotate;
  rotate.rotation = 270;
  rotate.verticalFlip.value = 1;
  rotate.WriteParams(&text);
  LRotateEffect read;
  read.ReadParams(text.c_str());
  EXPECT_TRUE(read.Equals(rotate));
  EXPECT_EQ(std::unique_ptr<LEffect>(MakeEffect(kEffectTypeRotate))->typeId, kEffectTypeRotate);

  struct RampCase {
    const char* text;
    uint8_t keepPitch;
    uint64_t rawEnd;
  } ramps[] = {{"keeppitch=0&rawend=-5", 0, 0}, {"keeppitch=&rawend=77", 1, 77}, {"", 1, 0}, {"keeppitch=2", 0, 0}};
  // Only the value 1 among these texts keeps the pitch; an empty or missing key also means 1,
  // while 2 reads as 0. A negative end becomes 0 and does not wrap to a huge unsigned number.
  for (const RampCase& c : ramps) {
    LSpeedRampEffect ramp;
    ramp.ReadParams(c.text);
    EXPECT_EQ(ramp.keepPitch, c.keepPitch) << c.text;
    EXPECT_EQ(ramp.rawEnd, c.rawEnd) << c.text;
  }
}

TEST(TimingRotateClassesTest, SimpleTextOverlaysDifferingInFormatAreNotEqual) {
  LSimpleTextOverlayEffect a, b;
  EXPECT_TRUE(a.Equals(b));
  EXPECT_EQ(a.document.fonts[0].c_str(), std::u16string(u"Arial"));
  // One format run on one side is enough, so the comparison must look at the formatting as well as
  // the text.
  b.document.AddFormatRun(0, kRunBold, 1);
  EXPECT_FALSE(a.Equals(b));
  LSimpleTextOverlayEffect copy(b);
  // The copy must bring the runs along; a copy of the text alone would equal a and not b.
  EXPECT_TRUE(copy.Equals(b));
  EXPECT_EQ(std::unique_ptr<LEffect>(MakeEffect(kEffectTypeSimpleTextOverlay))->typeId, kEffectTypeSimpleTextOverlay);
}

}  // namespace
