// The motion, distortion, film and texture effects: effects that are their
// own first parameter, clamps, whole-clip key ranges, the short forms of Old
// Film and Noise, and splits.
#include "EffectTestSupport.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"
#include "effects/FilmTextureEffects.h"

namespace {

using Plain = LFieldEffect<LEffect>;
using SwitchSelf = LFieldEffect<LEffectSwitchParam>;
using NumberSelf = LFieldEffect<LEffectParam>;

// The effect object doubles as its own switch parameter, so the value field on waves is what the
// text writes as "enabled". Changing that field and changing a named parameter are therefore
// separate paths, and equality has to notice both.
TEST(MotionEffects, TextsClampsAndActivity) {
  auto waves = MakeAs<SwitchSelf>(kEffectTypeWaves);
  ASSERT_TRUE(waves);
  EXPECT_EQ(waves->GetParam(0), waves.get());
  // Each parameter writes its own small text, whose equals sign is escaped as %3D so that it can't
  // be taken for the one after the parameter's key.
  EXPECT_EQ(Text(*waves),
            "enabled=value%3D1&horizontalwavecount=value%3D1.000000&horizontalwaveamplitude=value%3D0.000000"
            "&verticalwavecount=value%3D1.000000&verticalwaveamplitude=value%3D15.000000&speed=value%3D1.000000");
  EffectPtr copy(waves->Clone());
  EXPECT_TRUE(copy->Equals(*waves));
  static_cast<SwitchSelf*>(copy.get())->Number("speed")->value = 2;
  EXPECT_FALSE(copy->Equals(*waves));
  // A new clone discards the speed change, so the next inequality can come only from the switch.
  copy.reset(waves->Clone());
  static_cast<SwitchSelf*>(copy.get())->value = 0;
  EXPECT_FALSE(copy->Equals(*waves));
  EXPECT_FALSE(copy->IsActive());
  EXPECT_TRUE(waves->IsActive());
  double first = -1, last = -1;
  // No key has been set here, yet the effect reports the whole clip, 0 to 1. The -1 start values
  // show that both ends are really written.
  EXPECT_TRUE(waves->HasKeyframes());
  EXPECT_TRUE(waves->GetKeyTimeRange(&first, &last));
  EXPECT_EQ(first, 0.0);
  EXPECT_EQ(last, 1.0);

  struct ClampCase {
    int32_t type;
    const char* key;
    const char* text;
    double want;
  };
  // Ripple text that leaves out intensity ends at 50, and 250 is cut to the upper limit of 100.
  // For raindrops 5 is raised to the lower limit of 10, while 40 lies in range and passes
  // unchanged.
  const ClampCase clamps[] = {
      {kEffectTypeRipple, "intensity", "enabled=value%3D1", 50},
      {kEffectTypeRipple, "intensity", "intensity=value%3D250", 100},
      {kEffectTypeRaindrops, "dropspersec", "dropspersec=value%3D5", 10},
      {kEffectTypeRaindrops, "dropspersec", "dropspersec=value%3D40", 40},
  };
  for (const ClampCase& c : clamps) {
    auto e = MakeAs<SwitchSelf>(c.type);
    e->ReadParams(c.text);
    EXPECT_EQ(e->Number(c.key)->value, c.want) << c.text;
  }
  // Neither effect has a switch of its own, so both count as active, flip even with both
  // directions at 0. Shake reports keyframes without any being set, while flip doesn't.
  auto shake = MakeAs<Plain>(kEffectTypeShake);
  auto flip = MakeAs<Plain>(kEffectTypeFlip);
  EXPECT_TRUE(shake->IsActive());
  EXPECT_TRUE(flip->IsActive());
  EXPECT_TRUE(shake->HasKeyframes());
  EXPECT_FALSE(flip->HasKeyframes());
  EXPECT_EQ(Text(*flip), "horzflip=value%3D0&vertflip=value%3D0");
}

TEST(MotionEffects, TrimReachesEveryParameterAndFlipSplitsCopySwitches) {
  auto waves = MakeAs<SwitchSelf>(kEffectTypeWaves);
  waves->SetValueAt(0.2, 1);
  waves->Number("speed")->SetValueAt(0.1, 2);
  waves->Number("speed")->SetValueAt(0.9, 4);
  // Trimming with true keeps the part before 0.5 and must end each track with a key at the cut.
  // Speed runs from 2 at 0.1 to 4 at 0.9, so halfway between them that key has to hold 3. The
  // switch's own track, keyed only at 0.2, gets an end key too.
  waves->TrimKeyframes(0.5, true);
  EXPECT_EQ(Keys(waves->Number("speed")->keys).back().first, 0.5);
  EXPECT_NEAR(waves->Number("speed")->ValueAt(0.5), 3, 1e-9);
  EXPECT_EQ(Keys(waves->keys).back().first, 0.5);

  auto flip = MakeAs<Plain>(kEffectTypeFlip);
  flip->Switch("horzflip")->SetValueAt(0.25, 1);
  flip->Switch("horzflip")->SetValueAt(0.75, 0);
  flip->Switch("vertflip")->value = 1;
  auto tail = MakeAs<Plain>(kEffectTypeFlip);
  // The cut falls while horzflip is on, between its keys at 0.25 and 0.75, so the tail must open
  // with 1 and still drop to 0 later. Vertflip has no keys, so its plain value has to be copied
  // into the tail, which started out with defaults.
  flip->SplitKeyframes(tail.get(), 0.5);
  EXPECT_EQ(tail->Switch("vertflip")->value, 1);
  EXPECT_EQ(tail->Switch("horzflip")->ValueAt(0.0), 1);
  EXPECT_EQ(tail->Switch("horzflip")->ValueAt(1.0), 0);
}

TEST(FilmEffects, OldFilmShortAndCurrentForms) {
  struct Case {
    const char* text;
    int enable, shake, flicker, spots, lines, mono;
  };
  // The short form sets only the effect's own switch, and leaves shake and flicker on but spots,
  // lines and monochrome off. In the keyed form a switch that isn't named reads as 1, as
  // monochrome does in the third case.
  const Case cases[] = {
      {"value=1", 1, 1, 1, 0, 0, 0},
      {"value=0", 0, 1, 1, 0, 0, 0},
      {"enable=value%3D1&shake=value%3D0&flicker=value%3D0&spots=value%3D1&lines=value%3D0", 1, 0, 0, 1, 0, 1},
      {"enable=value%3D0&monochrome=value%3D0", 0, 1, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    auto e = MakeAs<LOldFilmEffect>(kEffectTypeOldFilm);
    e->ReadParams(c.text);
    EXPECT_EQ(e->value, c.enable) << c.text;
    EXPECT_EQ(e->Switch("shake")->value, c.shake) << c.text;
    EXPECT_EQ(e->Switch("flicker")->value, c.flicker) << c.text;
    EXPECT_EQ(e->Switch("spots")->value, c.spots) << c.text;
    EXPECT_EQ(e->Switch("lines")->value, c.lines) << c.text;
    EXPECT_EQ(e->Switch("monochrome")->value, c.mono) << c.text;
    EXPECT_EQ(e->IsActive(), c.enable == 1) << c.text;
  }
  auto night = MakeAs<Plain>(kEffectTypeNightVision);
  night->ReadParams("enable=value%3D0");
  // Night vision is handled as a plain effect, so an "enable" of 0 in its text doesn't turn it
  // off.
  EXPECT_TRUE(night->IsActive());
  EffectPtr copy(MakeAs<LOldFilmEffect>(kEffectTypeOldFilm)->Clone());
  // The clone must keep the derived class, because reading the short form depends on it.
  EXPECT_NE(dynamic_cast<LOldFilmEffect*>(copy.get()), nullptr);
}

TEST(FilmEffects, NoiseShortFormAndDots) {
  struct Case {
    const char* text;
    double intensity, saturation, coverage;
  };
  // A bare value sets the intensity alone and leaves saturation at 0 and coverage at 100. In the
  // keyed form an intensity of 150 is cut to 100. In the last case coverage stays at 100 too,
  // although the text names 50.
  const Case cases[] = {
      {"value=40", 40, 0, 100},
      {"intensity=value%3D150&saturation=value%3D10&coverage=value%3D50", 100, 10, 50},
      // Without "saturation" the whole text goes to the intensity reader, which finds no value.
      {"intensity=value%3D30&coverage=value%3D50", 0, 0, 100},
  };
  for (const Case& c : cases) {
    auto e = MakeAs<LNoiseEffect>(kEffectTypeNoise);
    e->ReadParams(c.text);
    EXPECT_EQ(e->value, c.intensity) << c.text;
    EXPECT_EQ(e->Number("saturation")->value, c.saturation) << c.text;
    EXPECT_EQ(e->Number("coverage")->value, c.coverage) << c.text;
  }
  auto noise = MakeAs<LNoiseEffect>(kEffectTypeNoise);
  noise->SetUserData(7);
  EXPECT_EQ(noise->GetUserData(), 7);

  auto dots = MakeAs<Plain>(kEffectTypeDots);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // Shape is a bare integer and is written without the nested value text.
  EXPECT_EQ(Text(*dots).rfind("shape=1&size=value%3D3.000000&spacing=", 0), 0u);
  dots->ReadParams("size=value%3D5");
  EXPECT_EQ(*dots->Int("shape"), 1);
  auto circle = MakeAs<Plain>(kEffectTypeDots);
  circle->ReadParams(Text(*dots).c_str());
  EXPECT_TRUE(circle->Equals(*dots));
  *circle->Int("shape") = 2;
  EXPECT_FALSE(circle->Equals(*dots));
  circle->Number("red")->SetValueAt(0.5, 0);
  auto tail = MakeAs<Plain>(kEffectTypeDots);
  // Shape is no keyed parameter, so the split has to carry it over separately from the tracks; the
  // tail would otherwise keep its default of 1.
  circle->SplitKeyframes(tail.get(), 0.5);
  EXPECT_EQ(*tail->Int("shape"), 2);
  EXPECT_TRUE(dots->IsActive());
  EXPECT_TRUE(dots->Number("red")->IsActive());
  EXPECT_EQ(dots->GetParamCount(), 5);
}

}  // namespace
