// The transform effects: texts, flags read by their first character,
// activity, sizes, and Rotation's path modes.
#include "EffectTestSupport.h"
#include "effects/EffectTypes.h"
#include "effects/TransformEffects.h"

namespace {

using Field = LFieldEffect<LEffect>;

TEST(TransformEffects, NewEffectsWriteEveryKey) {
  struct Case {
    int32_t type;
    const char* text;
  };
  // Plain whole-number fields such as lockaspect are written bare. A parameter writes a text of
  // its own, nested in the outer one, so its equals sign is escaped as %3D; mirror is nested too,
  // but without decimals.
  const Case cases[] = {
      {kEffectTypeRotation, "x=value%3D0.000000&y=value%3D0.000000&z=value%3D0.000000&xpath=0&ypath=0&zpath=0"},
      {kEffectTypeSpinRotation, "value=value%3D0.000000"},
      {kEffectTypeScale,
       "x=value%3D1.000000&y=value%3D1.000000&lockaspect=1&originx=value%3D0.000000&originy=value%3D0.000000"
       "&offsetx=value%3D0.000000&offsety=value%3D0.000000"},
      {kEffectTypePosition, "x=value%3D0.000000&y=value%3D0.000000&adaptAR=0"},
      {kEffectTypePlaceIn360, "h=value%3D0.000000&v=value%3D0.000000&s=value%3D100.000000"},
      {kEffectTypeWrap, "x=value%3D0.000000&y=value%3D0.000000&mirror=value%3D0"},
  };
  for (const Case& c : cases) {
    EffectPtr e = Make(c.type);
    ASSERT_TRUE(e) << c.type;
    EXPECT_EQ(Text(*e), c.text);
    EffectPtr back = Make(c.type);
    back->ReadParams(Text(*e).c_str());
    EXPECT_TRUE(back->Equals(*e)) << c.type;
  }
}

TEST(TransformEffects, FlagsActivityAndSizes) {
  struct FlagCase {
    int32_t type;
    const char* key;
    const char* text;
    int32_t want;
  };
  // The on/off flags go by their first character: "1x" is on and "yes" is off. The path modes are
  // read as numbers, where text that is no number, or one beyond 32 bits, gives 0. An empty text
  // brings back the default, which is 1 for lockaspect and 0 for adaptAR.
  const FlagCase flags[] = {
      {kEffectTypeScale, "lockaspect", "", 1},           {kEffectTypeScale, "lockaspect", "lockaspect=0", 0},
      {kEffectTypeScale, "lockaspect", "lockaspect=yes", 0}, {kEffectTypeScale, "lockaspect", "lockaspect=1x", 1},
      {kEffectTypePosition, "adaptAR", "", 0},           {kEffectTypePosition, "adaptAR", "adaptAR=1", 1},
      {kEffectTypeRotation, "ypath", "ypath=2", 2},      {kEffectTypeRotation, "ypath", "ypath=abc", 0},
      {kEffectTypeRotation, "ypath", "ypath=9999999999", 0},
  };
  for (const FlagCase& c : flags) {
    auto e = MakeAs<Field>(c.type);
    *e->Int(c.key) = 7;
    // The field holds 7 at this point, which no case wants, so a reader that skipped a missing key
    // would fail.
    e->ReadParams(c.text);
    EXPECT_EQ(*e->Int(c.key), c.want) << c.text;
  }

  EXPECT_TRUE(Make(kEffectTypePlaceIn360)->IsActive());
  // Scale counts as active even at its neutral factor of 1, unlike Wrap and Rotation below, which
  // need a value off zero.
  EXPECT_TRUE(Make(kEffectTypeScale)->IsActive());
  auto wrap = MakeAs<Field>(kEffectTypeWrap);
  EXPECT_FALSE(wrap->IsActive());
  wrap->Switch("mirror")->value = 1;
  // Mirroring alone does not activate Wrap; it takes an offset.
  EXPECT_FALSE(wrap->IsActive());
  wrap->Number("y")->value = 5;
  EXPECT_TRUE(wrap->IsActive());
  auto rotation = MakeAs<Field>(kEffectTypeRotation);
  EXPECT_FALSE(rotation->IsActive());
  rotation->Number("z")->value = 90;
  EXPECT_TRUE(rotation->IsActive());
  EffectPtr other = Make(kEffectTypeRotation);
  other->ReadParams(Text(*rotation).c_str());
  *static_cast<Field*>(other.get())->Int("zpath") = 1;
  // Both hold z = 90 and differ only in zpath, so the path modes count in the comparison.
  EXPECT_FALSE(other->Equals(*rotation));

  for (int32_t type : {kEffectTypeScale, kEffectTypePosition, kEffectTypeWrap}) {
    int32_t w = 1920, h = 1080;
    Make(type)->AdjustOutputSize(&w, &h);
    // Scale and Position set both sides to 0; Wrap leaves the size as it was.
    EXPECT_EQ(w, type == kEffectTypeWrap ? 1920 : 0);
    EXPECT_EQ(h, type == kEffectTypeWrap ? 1080 : 0);
  }

  auto spin = MakeAs<LAxisRotationEffect>(kEffectTypeSpinRotation);
  spin->ReadParams(Text(*Make(kEffectTypeHorizontalRotation)).c_str());
  // The axis travels in the text: the spin effect takes over the one written by the horizontal
  // rotation.
  EXPECT_EQ(spin->axis, 2);
  spin->Number("value")->value = 720;
  // The temporary pointer lives until the end of the full expression, so the clone still exists
  // when its axis is read.
  EXPECT_EQ(static_cast<LAxisRotationEffect*>(EffectPtr(spin->Clone()).get())->axis, 2);
  EXPECT_FALSE(Make(kEffectTypeHorizontalRotation)->Equals(*spin));
}

TEST(TransformEffects, RotationPathModes) {
  struct Case {
    double a, b, at;
    int32_t mode;
    double want;
  };
  // Mode 0 blends the plain numbers, so 350 to 10 passes 180. Mode 1 takes the shorter way round:
  // 350 counts as -10, which gives -5 at a quarter and 0 halfway. Mode 2 takes the longer way: 10
  // to 20 runs from 370 down to 20, with 195 in the middle, and equal keys make a full turn, 380
  // to 20, passing 200. Keys exactly 180 apart give the same middle in modes 1 and 2.
  const Case cases[] = {
      {350, 10, 0.5, 1, 0},   {350, 10, 0.5, 0, 180}, {350, 10, 0.5, 2, 180}, {10, 20, 0.5, 2, 195},
      {10, 20, 0.5, 1, 15},   {90, 270, 0.5, 1, 180}, {90, 270, 0.5, 2, 180}, {20, 20, 0.5, 2, 200},
      {350, 10, 0.25, 1, -5}, {350, 10, 0.0, 1, 350},  // at a key: its value
  };
  for (const Case& c : cases) {
    auto e = MakeAs<LRotationEffect>(kEffectTypeRotation);
    LEffectParam& x = *e->Number("x");
    x.SetValueAt(0, c.a);
    x.SetValueAt(1, c.b);
    EXPECT_NEAR(e->AngleAt(x, c.mode, c.at), c.want, 1e-9) << c.a << "->" << c.b << " mode " << c.mode;
  }
  LRotationEffect still;
  still.Number("x")->value = 42;
  // Without keys there is no path to choose, so both give the plain value and no turn is added.
  EXPECT_EQ(still.ShortestPathValueAt(*still.Number("x"), 0.5), 42);
  EXPECT_EQ(still.LongestPathValueAt(*still.Number("x"), 0.5), 42);
}

TEST(TransformEffects, KeyOperationsReachEveryParameterAndCopiesAreDeep) {
  auto scale = MakeAs<Field>(kEffectTypeScale);
  // The keys go on the last parameter, so an operation that stops short of the end of the list
  // would miss them.
  scale->Number("offsety")->SetValueAt(0.2, 10);
  scale->Number("offsety")->SetValueAt(0.8, 20);
  *scale->Int("lockaspect") = 0;
  EXPECT_TRUE(scale->HasKeyframes());
  EffectPtr copy(scale->Clone());
  auto* c = static_cast<Field*>(copy.get());
  EXPECT_NE(c->Number("offsety"), scale->Number("offsety"));
  EXPECT_TRUE(c->Equals(*scale));
  scale->ShiftKeyframes(0.1);
  // Compared with a tolerance, because 0.2 + 0.1 is not exactly 0.3 in binary. The copy's key
  // stays at 0.2, so the two do not share their key lists.
  EXPECT_NEAR(scale->Number("offsety")->keys->position, 0.3, 1e-12);
  EXPECT_NEAR(c->Number("offsety")->keys->position, 0.2, 1e-12);
  double first, last;
  EXPECT_TRUE(scale->GetKeyTimeRange(&first, &last));
  EXPECT_NEAR(first, 0.3, 1e-12);
  EXPECT_NEAR(last, 0.9, 1e-12);
  EffectPtr tail(scale->Clone());
  *static_cast<Field*>(tail.get())->Int("lockaspect") = 1;
  scale->SplitKeyframes(tail.get(), 0.5);
  // The tail was set to 1 beforehand; the split carries over the plain fields as well as the keys.
  EXPECT_EQ(*static_cast<Field*>(tail.get())->Int("lockaspect"), 0);
  scale->ClearKeyframes();
  EXPECT_FALSE(scale->HasKeyframes());
  // lockaspect is written among the parameters but is not one of them, so index 2 is originx and
  // the first index past the end is 6.
  EXPECT_EQ(scale->GetParamCount(), 6);
  EXPECT_EQ(scale->GetParam(2), scale->Number("originx"));
  EXPECT_EQ(scale->GetParam(6), nullptr);
}

}  // namespace
