// Colour and tone effects, Green Screen and Fade In: written defaults,
// clamps, activity and what a cut does.
#include "EffectTestSupport.h"
#include "effects/EffectTypes.h"
#include "effects/FadeInEffect.h"
#include "effects/FieldEffect.h"
#include "effects/GreenScreenEffect.h"

namespace {

using Field = LFieldEffect<LEffect>;

TEST(ColorToneEffects, DefaultsClampsAndActivity) {
  auto adjust = MakeAs<Field>(kEffectTypeColorAdjustments);
  ASSERT_TRUE(adjust);
  EXPECT_EQ(Text(*adjust), "brightness=value%3D128.000000&contrast=value%3D25.000000&gamma=value%3D1.000000");
  EXPECT_TRUE(adjust->IsActive());
  // Brightness 0, contrast 0 and gamma 1 together are the neutral setting. The new effect is not
  // neutral, since it starts at 128 and 25.
  adjust->Number("brightness")->value = 0;
  adjust->Number("contrast")->value = 0;
  EXPECT_FALSE(adjust->IsActive());
  // Gamma has a small dead zone around 1: 1.005 still counts as neutral and 1.02 does not.
  adjust->Number("gamma")->value = 1.005;
  EXPECT_FALSE(adjust->IsActive());
  adjust->Number("gamma")->value = 1.02;
  EXPECT_TRUE(adjust->IsActive());
  // Values are clamped while being read: gamma is raised to 0.1 and brightness is limited to -255.
  adjust->ReadParams("gamma=value%3D0&brightness=value%3D-300");
  EXPECT_EQ(adjust->Number("gamma")->value, 0.1);
  EXPECT_EQ(adjust->Number("brightness")->value, -255);
  // A missing number keeps its current value, so gamma stays at 0.1 and does not return to 1.
  adjust->ReadParams("");
  EXPECT_EQ(adjust->Number("gamma")->value, 0.1);

  // The texts pair with the types below by index, so both arrays must keep the same order.
  const char* zeros[] = {"red=value%3D0&green=value%3D0&blue=value%3D0&intensity=value%3D0",
                         "strength=value%3D0&smoothing=value%3D0",
                         "ra=value%3D0&ga=value%3D0&ba=value%3D0&rb=value%3D0&gb=value%3D0&bb=value%3D0"};
  const int32_t types[] = {kEffectTypeTint, kEffectTypeNoiseReduction, kEffectTypeTwoTone};
  for (int i = 0; i < 3; ++i) {
    EffectPtr e = Make(types[i]);
    e->ReadParams(zeros[i]);
    // Two Tone has no neutral setting: it stays active even when all six colour values are 0. The
    // other two switch off at zero.
    EXPECT_EQ(e->IsActive(), types[i] == kEffectTypeTwoTone) << types[i];
  }
  auto a = MakeAs<Field>(kEffectTypeTwoTone);
  auto b = MakeAs<Field>(kEffectTypeTwoTone);
  EXPECT_TRUE(a->Equals(*b));
  b->Number("gb")->value = 10;
  EXPECT_FALSE(a->Equals(*b));
}

TEST(GreenScreenEffect, ValuesTextAndNodeSettings) {
  auto e = MakeAs<LGreenScreenEffect>(kEffectTypeGreenScreen);
  ASSERT_TRUE(e);
  EXPECT_EQ(Text(*e),
            "bg=value%3D20.000000&fg=value%3D21.000000&r=value%3D0.000000&g=value%3D255.000000&b=value%3D0.000000"
            "&fe=value%3D3.000000&enabled=value%3D1&mode=2");
  struct Case {
    const char* text;
    int32_t mode;
    double bg, fg;
  };
  const Case cases[] = {
      {"mode=0", 0, 20, 21},
      {"mode=", 2, 20, 21},
      {"bg=value%3D300&fg=value%3D0", 2, 254, 1},
  };
  for (const Case& c : cases) {
    LGreenScreenEffect g;
    // Neither a mode in the texts nor the default, so a result of 2 for an empty mode shows that
    // it was reset and not kept.
    g.mode = 1;
    g.ReadParams(c.text);
    EXPECT_EQ(g.mode, c.mode) << c.text;
    // Each threshold is clamped on its own, the lower to at most 254 and the upper to at least 1.
    // Nothing puts them in order afterwards.
    EXPECT_EQ(g.lowerThreshold.value, c.bg) << c.text;
    EXPECT_EQ(g.upperThreshold.value, c.fg) << c.text;
  }
  LGreenScreenEffect other;
  // The mask display is not part of the comparison, so the two still count as equal.
  other.showAlphaMask = 1;
  EXPECT_TRUE(other.Equals(*e));
  other.smoothing.value = 50;
  EXPECT_FALSE(other.Equals(*e));
  // Thresholds lose their fraction and are not rounded, so 20.9 gives 20 and 21.9 gives 21.
  // Smoothing goes from percent to a fraction, 50 to 0.5.
  other.lowerThreshold.value = 20.9;
  other.upperThreshold.value = 21.9;
  LGreenScreenKeySettings key = other.KeySettings();
  EXPECT_EQ(key.smoothing, 0.5);
  EXPECT_EQ(key.lowerThreshold, 20);
  EXPECT_EQ(key.upperThreshold, 21);
  EXPECT_EQ(key.green, 255);
  e->enabled.value = 0;
  EXPECT_FALSE(e->IsActive());
  // The switch comes before smoothing here, the reverse of the text, where fe stands before
  // enabled.
  EXPECT_EQ(e->GetParam(5), &e->enabled);
  EXPECT_EQ(e->GetParam(6), &e->smoothing);
  EXPECT_EQ(e->GetParam(7), nullptr);
}

TEST(GreenScreenEffect, ReadKeysAreNotDividedByACut) {
  LGreenScreenEffect e;
  e.mode = 0;
  // The number is a nested text with its own separators escaped: %26 stands for & and %3D for =.
  // Decoded, bg has the value 10 and two keys, 10 at position 0 and 30 at position 1.
  e.ReadParams("bg=value%3D10%26keys%3D2%26position0%3D0%26value0%3D10%26position1%3D1%26value1%3D30&mode=1");
  ASSERT_NE(e.lowerThreshold.keys, nullptr);
  // The effect reports no keys although the threshold holds two, and the cut below leaves them
  // alone to match.
  EXPECT_FALSE(e.HasKeyframes());
  EffectPtr tail(e.Clone());
  e.SplitKeyframes(tail.get(), 0.5);
  // Head and tail both keep the full pair of keys, which is why the tail still equals the head.
  EXPECT_EQ(Keys(e.lowerThreshold.keys).size(), 2u);
  EXPECT_TRUE(tail->Equals(e));
}

TEST(FadeInEffect, TextDurationAndCut) {
  auto e = MakeAs<LFadeInEffect>(kEffectTypeFadeIn);
  ASSERT_TRUE(e);
  // The writer puts the separator in front of its only key, and the exact comparison pins that
  // form.
  EXPECT_EQ(Text(*e), "&fadeduration=1000");
  struct Case {
    const char* text;
    int64_t want;
  };
  // A missing, an empty and an overflowing duration all read as 0. The large number is not clamped
  // to the largest value that fits.
  const Case cases[] = {{"", 0}, {"fadeduration=2500", 2500}, {"fadeduration=", 0}, {"fadeduration=99999999999", 0}};
  for (const Case& c : cases) {
    LFadeInEffect f;
    f.ReadParams(c.text);
    EXPECT_EQ(f.durationMs, c.want) << c.text;
  }
  LFadeInEffect other;
  other.durationMs = 999;
  EXPECT_FALSE(other.Equals(*e));
  EffectPtr tail(e->Clone());
  // The head keeps its whole fade. The tail was cloned with 1000 ms and is set to 0, otherwise the
  // picture would fade in again right after the cut.
  e->SplitKeyframes(tail.get(), 0.3);
  EXPECT_EQ(e->durationMs, 1000);
  EXPECT_EQ(static_cast<LFadeInEffect*>(tail.get())->durationMs, 0);
  EXPECT_TRUE(e->IsActive());
}

}  // namespace
