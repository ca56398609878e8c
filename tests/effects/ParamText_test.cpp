// The parameter text of number and switch parameters: exact writing, the
// reader's defaults, clamping and key collection.
#include "EffectTestSupport.h"
#include "effects/EffectTypes.h"

namespace {

using Pairs = std::vector<std::pair<double, double>>;

// The text a blur writes for two keys, (0, 0) and (1, 50). It spells out the zero entries too, so
// the same constant serves as the reader's input and the writer's expected output.
constexpr char kTwoKeys[] =
    "value=12.500000&keys=2&position0=0.000000&value0=0.000000&userdata0=0&prevcpposition0=0.000000"
    "&prevcpvalue0=0.000000&nextcpposition0=0.000000&nextcpvalue0=0.000000&position1=1.000000"
    "&value1=50.000000&userdata1=0&prevcpposition1=0.000000&prevcpvalue1=0.000000&nextcpposition1=0.000000"
    "&nextcpvalue1=0.000000";

// A parameter with no keys and no user data writes a single entry. Numbers carry six decimals,
// while a switch writes a bare 0 or 1.
TEST(ParamText, DefaultBlurWritesItsValueAlone) {
  EXPECT_EQ(Text(*Make(kEffectTypeBlur)), "value=12.500000");
  EXPECT_EQ(Text(*Make(kEffectTypeExposure)), "value=0.250000");
  EXPECT_EQ(Text(*Make(kEffectTypeBlackAndWhite)), "value=1");
}

TEST(ParamText, TwoKeyTextRoundTripsByteForByte) {
  auto blur = MakeAs<LEffectParam>(kEffectTypeBlur);
  blur->ReadParams(kTwoKeys);
  EXPECT_EQ(Keys(blur->keys), (Pairs{{0, 0}, {1, 50}}));
  // Comparing bytes also pins the order of the entries and the number format, which a comparison
  // of keys would miss.
  EXPECT_EQ(Text(*blur), kTwoKeys);
}

TEST(ParamText, NegativeValuesUserDataAndControlPointsAreWritten) {
  LEffectParam p(kEffectTypeSaturation, 0, -2.5, -100, 100);
  p.userData = 7;
  LKeyframe* k = p.SetValueAt(0.25, -1.0);
  k->userData = -3;
  k->in = {-0.125, 2.0};
  k->out = {0.5, -4.0};
  // The values chosen are exact in six decimals, such as -0.125 as -0.125000, so the text loses
  // nothing and the reader can restore equal values.
  EXPECT_EQ(Text(p),
            "value=-2.500000&userdata=7&keys=1&position0=0.250000&value0=-1.000000&userdata0=-3"
            "&prevcpposition0=-0.125000&prevcpvalue0=2.000000&nextcpposition0=0.500000&nextcpvalue0=-4.000000");
  // The value starts at 0 so that -2.5 can only come from the text, and the range is the same so
  // that clamping leaves it alone.
  LEffectParam back(kEffectTypeSaturation, 0, 0, -100, 100);
  back.ReadParams(Text(p).c_str());
  EXPECT_TRUE(back.Equals(p));
  // User data is checked by itself, so the test does not rely on Equals to compare it.
  EXPECT_EQ(back.userData, 7);
  EXPECT_EQ(back.keys->userData, -3);
  EXPECT_EQ(Text(back), Text(p));
}

TEST(ParamText, NumberValuesAreReadAndClamped) {
  struct Case {
    int32_t type;
    const char* text;
    double value;
  } cases[] = {
      {kEffectTypePixelate, "value=150", 100},       // above the range
      {kEffectTypePixelate, "value=abc", 0},         // no number reads as 0
      {kEffectTypeOilPainting, "value=abc", 3},      // 0, then up to the minimum 3
      {kEffectTypeOilPainting, "value=1", 3},
      {kEffectTypeOilPainting, "value=250", 21},
      {kEffectTypeSaturation, "value=-40.5", -40.5},
      {kEffectTypeBlur, "userdata=4", 0},            // no "value" entry reads as 0
      {kEffectTypeBlur, "value=nan", 0},             // not a number: the minimum
  };
  for (const Case& c : cases) {
    // Each case gets a new parameter, so no earlier value carries over. A blur starts at 12.5, so
    // the 0 after "userdata=4" shows that a missing value entry overwrites the old value.
    auto p = MakeAs<LEffectParam>(c.type);
    p->ReadParams(c.text);
    EXPECT_EQ(p->value, c.value) << c.text;
  }
  auto blur = MakeAs<LEffectParam>(kEffectTypeBlur);
  blur->ReadParams("");
  EXPECT_EQ(blur->value, 12.5);  // the empty text changes nothing
}

TEST(ParamText, KeyValuesAreClampedButNotTheirControlPoints) {
  auto p = MakeAs<LEffectParam>(kEffectTypePixelate);
  p->ReadParams("value=500&keys=2&position0=0&value0=-5&prevcpposition0=0.1&prevcpvalue0=-900"
                "&position1=1&value1=120");
  // The pixelate range is 0 to 100, so -5 rises to 0 and 120 falls to 100. The control point keeps
  // its -900 although it lies outside that range.
  EXPECT_EQ(Keys(p->keys), (Pairs{{0, 0}, {1, 100}}));
  EXPECT_EQ(p->keys->in.dv, -900);
  EXPECT_EQ(p->value, 500);  // with keys only the keys are clamped
}

// The value is read as a number and compared with 1, not tested for being nonzero: "+1" turns the
// switch on, "2" leaves it off.
TEST(ParamText, SwitchReadsOneAsOnAndAnythingElseAsOff) {
  struct Case {
    const char* text;
    uint8_t value;
  } cases[] = {{"value=1", 1}, {"value=2", 0}, {"value=yes", 0}, {"value=0", 0}, {"userdata=1", 0}, {"value=+1", 1}};
  for (const Case& c : cases) {
    LEffectSwitchParam s(kEffectTypeNegative);
    s.ReadParams(c.text);
    EXPECT_EQ(s.value, c.value) << c.text;
  }
  LEffectSwitchParam s(kEffectTypeNegative);
  s.value = 0;
  s.ReadParams("");
  EXPECT_EQ(s.value, 0);  // the empty text changes nothing
}

TEST(ParamText, SwitchKeysRoundTrip) {
  LEffectSwitchParam s(kEffectTypeNegative);
  s.SetValueAt(0.0, 0);
  LByteKeyframe* on = s.SetValueAt(0.5, 1);
  on->in = {-0.25, 1};
  s.userData = 9;
  std::string text = Text(s);
  // Positions of switch keys have six decimals like those of number keys, but their values,
  // control point values included, are written as integers.
  EXPECT_EQ(text,
            "value=1&userdata=9&keys=2&position0=0.000000&value0=0&userdata0=0&prevcpposition0=0.000000"
            "&prevcpvalue0=0&nextcpposition0=0.000000&nextcpvalue0=0&position1=0.500000&value1=1&userdata1=0"
            "&prevcpposition1=-0.250000&prevcpvalue1=1&nextcpposition1=0.000000&nextcpvalue1=0");
  LEffectSwitchParam back(kEffectTypeNegative);
  back.ReadParams(text.c_str());
  EXPECT_EQ(Text(back), text);
  EXPECT_TRUE(back.Equals(s));
}

TEST(ParamText, KeysComeFromThePositionsPresentInIndexOrder) {
  auto p = MakeAs<LEffectParam>(kEffectTypeGlow);
  // Index 1 has no position and index 3 lies beyond the count.
  p->ReadParams("value=1&keys=3&position0=0.8&value0=10&value1=20&position2=0.2&value2=30&position3=0.5");
  EXPECT_EQ(Keys(p->keys), (Pairs{{0.8, 10}, {0.2, 30}}));  // not sorted
  // Index 0 has a position that is not a number, so it gives no key. Index 1 has no value entry,
  // so its key gets 0. The keys of the previous read are replaced, not added to.
  p->ReadParams("value=1&keys=2&position0=x&position1=0.4");
  EXPECT_EQ(Keys(p->keys), (Pairs{{0.4, 0}}));
  p->ReadParams("value=1&keys=-2&position0=0.4");
  EXPECT_EQ(p->keys, nullptr);  // a negative count reads as 0 and old keys go
  p->ReadParams("value=1&keys=2&position00=0.4&position+1=0.5&position1=0.6");
  EXPECT_EQ(Keys(p->keys), (Pairs{{0.6, 0}}));  // only the names %d writes
}

TEST(ParamText, AHugeKeyCountReadsOnlyTheKeysPresent) {
  auto p = MakeAs<LEffectParam>(kEffectTypeGlow);
  // The count is 2^64 - 1, so a loop over the indexes could not finish; the keys must be found
  // from the names present. Index 2147483647 is the largest 32-bit one and still counts, while
  // 99999999999 does not fit and is dropped.
  p->ReadParams("value=1&keys=18446744073709551615&position0=0&value0=5&position2147483647=1&value2147483647=6"
                "&position99999999999=0.5");
  EXPECT_EQ(Keys(p->keys), (Pairs{{0, 5}, {1, 6}}));
}

TEST(ParamText, UserDataIsWrittenPerKeyEvenWhenZero) {
  LEffectParam p(kEffectTypeGlow, 0, 1, 0, 100);
  p.SetValueAt(0.5, 2);
  std::string text = Text(p);
  // The search includes the equals sign, so the per-key entry "&userdata0=" cannot match it. The
  // parameter's own user data is left out at 0, unlike that of a key.
  EXPECT_EQ(text.find("&userdata="), std::string::npos);
  EXPECT_NE(text.find("&userdata0=0"), std::string::npos);
}

}  // namespace
