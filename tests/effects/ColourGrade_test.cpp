// The colour and focus classes, Levels and Gradient Map, and the colour
// grade nodes: texts, activity, sizes and the pixels they leave. FFmpeg's
// colorlevels judges Levels.
#include <gtest/gtest.h>

#include <cstring>

#include "EffectTestSupport.h"
#include "NodeTestSupport.h"
#include "effects/ColourFocusEffects.h"
#include "effects/ColourGradeNodes.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectRenderers.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"
#include "effects/LevelsGradientEffects.h"
#include "effects/kernels/ColorBalance.h"
#include "effects/kernels/ToneLooks.h"
#include "image/kernels/GradientTable.h"

namespace {

// Registers the classes first, so no test depends on another having run. The result may be null,
// and tests check it where that matters. A null text skips reading altogether.
EffectPtr Grade(int32_t typeId, const char* text = nullptr) {
  RegisterEffectRenderClasses();
  EffectPtr e(MakeEffect(typeId));
  if (e && text) e->ReadParams(text);
  return e;
}

// An effect of another class or an unknown key gives -12345. No test expects that number, so a
// wrong key fails a comparison instead of following a null pointer.
double NumberOf(const LEffect& e, const char* key) {
  const auto* f = dynamic_cast<const LFieldEffect<LEffect>*>(&e);
  const LEffectParam* p = f ? f->Number(key) : nullptr;
  return p ? p->value : -12345;
}

// Builds the node for the effect over a one-picture source at time 0 and reads one frame. A failed
// read gives an empty list, and the width is then left untouched.
Pixels Through(const LEffect& effect, int32_t w, int32_t h, const Pixels& in, int32_t* outW = nullptr) {
  LFrameSourcePtr source(new PictureSource(w, h, in, {0}, 10000));
  LFrameSourcePtr node;
  EXPECT_TRUE(BuildRenderedEffectNode(node, source, effect, LImageFormat(kPixelBgra32, w, h)));
  CancelSink sink;
  LVideoFrame frame;
  if (!node->ReadFrame(sink, frame, 0xFFFFFFFF)) return {};
  if (outW) *outW = frame.buffer.width;
  return ReadPixels(frame.buffer);
}

// Blue comes first, as in memory, and an alpha other than 255 lets a test see whether the node
// keeps it.
Pixels Colour(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  Pixels p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) p[i] = b, p[i + 1] = g, p[i + 2] = r, p[i + 3] = a;
  return p;
}

TEST(ColourFocusClassesTest, ActivityClampsAndSizes) {
  EffectPtr balance = Grade(kEffectTypeColorBalance);
  ASSERT_NE(balance, nullptr);
  // A new Color Balance changes nothing and is inactive. A factor has to reach 0.01 to count, so
  // 0.009 is still treated as none.
  EXPECT_FALSE(balance->IsActive());
  balance->ReadParams("mcr=value%3D0.009");
  EXPECT_FALSE(balance->IsActive());
  balance->ReadParams("mcr=value%3D0.01");
  EXPECT_TRUE(balance->IsActive());
  // Factors are limited to 1 on reading, and the empty text that follows keeps the limited value.
  balance->ReadParams("scr=value%3D3");
  EXPECT_EQ(NumberOf(*balance, "scr"), 1);
  balance->ReadParams("");
  EXPECT_EQ(NumberOf(*balance, "scr"), 1);

  EXPECT_TRUE(Grade(kEffectTypeColorBoost)->IsActive());
  // With st at 0 the boost is off whatever br holds.
  EXPECT_FALSE(Grade(kEffectTypeColorBoost, "st=value%3D0&br=value%3D0.5")->IsActive());
  EXPECT_FALSE(Grade(kEffectTypeAmber, "str=value%3D0.005")->IsActive());
  EXPECT_TRUE(Grade(kEffectTypeAmber, "str=value%3D0.01")->IsActive());
  // Vintage stays active even with these two switched off, unlike the classes above.
  EXPECT_TRUE(Grade(kEffectTypeVintage, "bl=value%3D0&vin=value%3D0")->IsActive());

  struct SizeCase {
    int32_t side;
    const char* text;
    int32_t expected;
  };
  // The new width is a percentage with the fraction cut off: 10 percent of 15 is 1.5 and gives 1,
  // and 10 percent of 25 gives 2. The height has no key in these texts and stays as it was.
  for (const SizeCase& c : {SizeCase{15, "width2=value%3D10", 1}, SizeCase{25, "width2=value%3D10", 2},
                            SizeCase{1920, "width2=value%3D200", 3840}}) {
    EffectPtr resize = Grade(kEffectTypeLiquidResize, c.text);
    int32_t w = c.side, h = 720;
    resize->AdjustOutputSize(&w, &h);
    EXPECT_EQ(w, c.expected) << c.text;
    EXPECT_EQ(h, 720);
    EXPECT_FALSE(resize->HasKeyframes());
    EXPECT_TRUE(resize->IsActive());
  }

  EffectPtr focus = Grade(kEffectTypeLocalFocus, "x=value%3D0.2");
  const auto* f = dynamic_cast<const LFieldEffect<LEffect>*>(focus.get());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Int("type", -1), 0);
  focus->ReadParams("type=3");
  EXPECT_EQ(f->Int("type", -1), 3);
  focus->ReadParams("type=7");  // unknown modes read the default
  EXPECT_EQ(f->Int("type", -1), 0);
  EXPECT_EQ(focus->GetParamCount(), 5);
  // A search limited to position 0 checks that the text begins this way, with the mode before the
  // numbers.
  EXPECT_EQ(Text(*focus).rfind("type=0&x=", 0), 0u);
}

TEST(ColourFocusClassesTest, TextsRoundTrip) {
  // The texts name only some of the fields, and the first one nests a number with two keys,
  // escaped as %26 and %3D.
  const struct {
    int32_t typeId;
    const char* text;
  } cases[] = {
      {kEffectTypeColorBalance, "mcr=value%3D0.25%26keys%3D2%26position0%3D0%26value0%3D0.1%26position1%3D1%26value1%3D-0.5"},
      {kEffectTypeColorBoost, "st=value%3D0.75"},
      {kEffectTypeLiquidResize, "width2=value%3D50&height2=value%3D150"},
      {kEffectTypeLocalFocus, "type=2&irad=value%3D0.4&str=value%3D20"},
      {kEffectTypeVintage, "bl=value%3D0&vinstr=value%3D1.25"},
      {kEffectTypeAmber, "br=value%3D0.3"},
      {kEffectTypeNocturnal, "str=value%3D0.5"},
      {kEffectTypeLevels, "rgbs=10&rgbm=0.3&rgbh=200&rgbos=5&rgboh=250&bs=3"},
      {kEffectTypeGradientMap, "value=0.5&overlay=1&gm0c=ff102030&gm0p=0.8&gm1c=ff00ff00&gm1p=0.2&gmsize=2"},
  };
  for (const auto& c : cases) {
    EffectPtr a = Grade(c.typeId, c.text);
    ASSERT_NE(a, nullptr) << c.typeId;
    // The comparison starts from the written text, not the one given, because writing fills in the
    // fields the input left out.
    const std::string text = Text(*a);
    EffectPtr b = Grade(c.typeId, text.c_str());
    EXPECT_EQ(Text(*b), text) << c.typeId;
    EXPECT_TRUE(a->Equals(*b)) << c.typeId;
    // A clone must write the same text, so a field forgotten in copying shows up here.
    EffectPtr clone(a->Clone());
    EXPECT_EQ(Text(*clone), text) << c.typeId;
  }
}

TEST(LevelsGradientClassesTest, LevelsText) {
  EffectPtr levels = Grade(kEffectTypeLevels);
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(Text(*levels),
            "rgbs=0&rgbm=0.500000&rgbh=255&rgbos=0&rgboh=255&rs=0&rm=0.500000&rh=255&ros=0&roh=255&gs=0&gm=0.500000"
            "&gh=255&gos=0&goh=255&bs=0&bm=0.500000&bh=255&bos=0&boh=255");
  EXPECT_TRUE(levels->IsActive());
  // Levels values are stored as bytes and wrap instead of being clamped: 300 - 256 = 44. A midtone
  // that is no number reads as 0.
  levels->ReadParams("rs=300&rm=abc");
  const auto* l = dynamic_cast<const LLevelsEffect*>(levels.get());
  // Curve 0 is the joint one and curve 1 is red, in the order of the text.
  EXPECT_EQ(l->curves[1].inputBlack, 44);
  EXPECT_EQ(l->curves[1].midtone, 0.0f);
  EXPECT_EQ(l->curves[0].inputWhite, 255);
  // Damaged curves still give tables: low above high, a mid that is no number.
  levels->ReadParams("rs=200&rh=100&gm=nan&bm=inf");
  // With black at 200 above white at 100 there is no ramp left, so the table becomes a hard step:
  // 0 up to 200 and 255 from 201.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(l->curves[1].table[i], i <= 200 ? 0 : 255);
}

TEST(LevelsGradientClassesTest, GradientMapStops) {
  EffectPtr map = Grade(kEffectTypeGradientMap);
  ASSERT_NE(map, nullptr);
  const auto* g = dynamic_cast<const LGradientMapEffect*>(map.get());
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->stops.size(), 2u);
  // A count of 0 does not empty the ramp; two stops remain.
  map->ReadParams("gmsize=0");
  EXPECT_EQ(g->stops.size(), 2u);
  // With a negative count the colour in the text is not used either: the first stop is opaque
  // black, not the blue given here.
  map->ReadParams("gmsize=-1&gm0c=ff0000ff");
  EXPECT_EQ(g->stops[0].colour, 0xFF000000u);
  // An empty colour gives opaque black, ff00zz is read up to the z, and zz gives 0. Positions are
  // limited to 0..1, and an overlay of 2 reads as 0.
  map->ReadParams("gmsize=3&gm0c=&gm1c=ff00zz&gm2c=zz&gm0p=1.5&gm1p=-2&overlay=2");
  ASSERT_EQ(g->stops.size(), 3u);
  EXPECT_EQ(g->stops[0].colour, 0xFF000000u);
  EXPECT_EQ(g->stops[1].colour, 0x0000FF00u);
  EXPECT_EQ(g->stops[2].colour, 0u);
  EXPECT_EQ(g->stops[0].position, 1.0f);
  EXPECT_EQ(g->stops[1].position, 0.0f);
  EXPECT_EQ(g->overlay, 0);
  // A huge count is bounded by the colour keys the text holds.
  map->ReadParams("gmsize=18446744073709551615&gm0c=ff112233&gm1c=ff445566");
  EXPECT_EQ(g->stops.size(), 2u);
  // The red table starts at the red byte of the first stop, 11 hex out of ff112233.
  EXPECT_EQ(g->red.value, 0x11);

  // Positions are compared with a tolerance: a difference of 0.0000001 is equal and 0.0001 is not.
  EffectPtr a = Grade(kEffectTypeGradientMap, "gm0c=ff000000&gm0p=0.5&gm1c=ffffffff&gm1p=1&gmsize=2");
  EffectPtr b = Grade(kEffectTypeGradientMap, "gm0c=ff000000&gm0p=0.5000001&gm1c=ffffffff&gm1p=1&gmsize=2");
  EffectPtr c = Grade(kEffectTypeGradientMap, "gm0c=ff000000&gm0p=0.5001&gm1c=ffffffff&gm1p=1&gmsize=2");
  EXPECT_TRUE(a->Equals(*b));
  EXPECT_FALSE(a->Equals(*c));
  // Stops stay in the order read.
  EffectPtr order = Grade(kEffectTypeGradientMap, "gm0c=ff000000&gm0p=0.8&gm1c=ffffffff&gm1p=0.2&gmsize=2");
  EXPECT_NE(Text(*order).find("gm0p=0.800000&gm1c=ffffffff&gm1p=0.200000&gmsize=2"), std::string::npos);
}

TEST(ColourGradeKernelsTest, BalanceAndLooks) {
  LColorBalanceState state;
  // The factor at index 6 acts like hcr in the node test at the end: both turn a red of 100 into
  // 158 on the same pixel.
  float p[9] = {0, 0, 0, 0, 0, 0, 0.5f, 0, 0};
  SetColorBalanceFactors(state, p);
  LImageBuffer image;
  FillBuffer(image, 2, 1, {255, 255, 100, 255, 50, 60, 70, 255});
  CancelSink sink;
  // 0 means success. The 24-bit image below is refused with 2, since the kernel wants 32-bit
  // pixels.
  ASSERT_EQ(ApplyColorBalance(state, sink, image), 0);
  Pixels out = ReadPixels(image);
  EXPECT_EQ(out[2], 158);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[6], 70);  // brightness 60 keeps its red
  LImageBuffer bgr;
  bgr.Allocate(LImageFormat(kPixelBgr24, 2, 2));
  EXPECT_EQ(ApplyColorBalance(state, sink, bgr), 2);

  // Half of 255 is 127.5, which is rounded up.
  EXPECT_EQ(LookIntensity(0.5), 128);
  LSunglowLook sunglow;
  LToneLook electric;
  InitElectricLook(electric);
  LLevelsCurve e1;
  e1.inputBlack = 28;
  e1.midtone = 0.482f;
  BuildToneCurveTable(e1);
  // The black point itself still maps to 0, so the range includes 28.
  for (int i = 0; i <= 28; ++i) EXPECT_EQ(e1.table[i], 0);
  const Pixels pattern = PatternPixels(16, 8);
  FillBuffer(image, 16, 8, pattern);
  ASSERT_EQ(ApplySunglowLook(sunglow, image), 0);
  out = ReadPixels(image);
  // Starting at 3 in steps of 4 visits the alpha bytes alone; Sunglow leaves 254 in each of them.
  for (size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], 254);
  LToneLook looks[3];
  InitElectricLook(looks[0]);
  InitRedwoodLook(looks[1]);
  InitAquaLook(looks[2]);
  LOrchidLightLook orchid;
  InitOrchidLightLook(orchid);
  orchid.intensity = 0;
  // At intensity 0 a look must give back the picture byte for byte, alpha included.
  for (LToneLook& l : looks) l.intensity = 0;
  for (int k = 0; k < 4; ++k) {
    // The looks work in place, so the pattern is loaded again each time. Otherwise a fault in one
    // look would also show in the next.
    FillBuffer(image, 16, 8, pattern);
    const int32_t r = k == 0   ? ApplyElectricLook(looks[0], image)
                      : k == 1 ? ApplyRedwoodLook(looks[1], image)
                      : k == 2 ? ApplyAquaLook(looks[2], image)
                               : ApplyOrchidLightLook(orchid, image);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(ReadPixels(image), pattern) << k;
  }
}

TEST(ColourGradeNodesTest, GradientMapAndLevels) {
  // Red becomes grey 75 through the default ramp; alpha stays.
  Pixels out = Through(*Grade(kEffectTypeGradientMap), 2, 2, Colour(2, 2, 0, 0, 255, 77));
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], 75);
  EXPECT_EQ(out[1], 75);
  EXPECT_EQ(out[2], 75);
  EXPECT_EQ(out[3], 77);
  // A weight of 0 leaves the mapped colour out completely.
  out = Through(*Grade(kEffectTypeGradientMap, "value=0"), 2, 2, Colour(2, 2, 10, 20, 30));
  EXPECT_EQ(out, Colour(2, 2, 10, 20, 30));
  // Overlay of a mid-grey map (128) over 64 at full weight gives 64.
  out = Through(*Grade(kEffectTypeGradientMap, "overlay=1&gm0c=ff808080&gm0p=0&gmsize=1"), 1, 1,
                Colour(1, 1, 64, 64, 64));
  // The single stop makes the whole ramp 128. For a dark base, overlay is 2 * base * top / 255, so
  // 2 * 64 * 128 / 255 = 64.25, cut to 64.
  EXPECT_EQ(out[0], 64);

  // New levels are active but change nothing, so the output must match exactly.
  EXPECT_EQ(Through(*Grade(kEffectTypeLevels), 16, 8, PatternPixels(16, 8)), PatternPixels(16, 8));
  // The output limits squeeze the range: black rises to 20 and white falls to 235.
  out = Through(*Grade(kEffectTypeLevels, "rgbos=20&rgboh=235"), 2, 1, {0, 0, 0, 255, 255, 255, 255, 255});
  EXPECT_EQ(out[0], 20);
  EXPECT_EQ(out[4], 235);
}

TEST(ColourGradeNodesTest, LevelsAgreesWithFfmpegColorlevels) {
  // Each column holds a different red value equal to its index, so one row covers the whole red
  // table. Blue runs the other way and green at half speed, which shows up mixed channels.
  Pixels ramp(256 * 4);
  for (int i = 0; i < 256; ++i) ramp[i * 4] = uint8_t(255 - i), ramp[i * 4 + 1] = uint8_t(i / 2),
                               ramp[i * 4 + 2] = uint8_t(i), ramp[i * 4 + 3] = 255;
  const Pixels ours = Through(*Grade(kEffectTypeLevels, "rh=128"), 256, 1, ramp);
  std::string messages;
  // FFmpeg takes the white point as a fraction: 0.502 * 255 is about 128, the value given to our
  // levels.
  const Pixels theirs = RunFfmpegFilter(ramp, 256, 1, "colorlevels=rimax=0.502", &messages);
  ASSERT_EQ(theirs.size(), ramp.size()) << messages;
  ASSERT_EQ(ours.size(), ramp.size());
  // The two may round differently by one step.
  for (size_t i = 0; i < ramp.size(); ++i) EXPECT_NEAR(ours[i], theirs[i], 1) << i;
  // Column 128 has red 128, the new white point, so it must already be full.
  EXPECT_EQ(ours[128 * 4 + 2], 255);
}

TEST(ColourGradeNodesTest, BalanceAndLookNodesRun) {
  // Same pixel as in the kernel test, now through the text and the node, so 158 shows that hcr
  // reaches the right factor.
  Pixels out = Through(*Grade(kEffectTypeColorBalance, "hcr=value%3D0.5"), 1, 1, Colour(1, 1, 255, 255, 100));
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[2], 158);
  for (int32_t id : {kEffectTypeSunglow, kEffectTypeElectric, kEffectTypeRedwood, kEffectTypeAqua,
                     kEffectTypeOrchidLight}) {
    const Pixels in = PatternPixels(16, 8);
    out = Through(*Grade(id, "value=1"), 16, 8, in);
    ASSERT_EQ(out.size(), in.size()) << id;
    // Checks only that the look reaches the picture at full intensity. Without this, a node that
    // passed frames straight through would go unnoticed.
    EXPECT_NE(out, in) << id;
  }
}

}  // namespace
