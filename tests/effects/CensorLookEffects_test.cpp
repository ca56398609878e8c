// Censor, the radial blurs and the frame looks: parameter orders, integers
// read when missing, activity and cuts.
#include "EffectTestSupport.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"

namespace {

using Plain = LFieldEffect<LEffect>;
using SwitchSelf = LFieldEffect<LEffectSwitchParam>;

TEST(CensorEffect, ParametersTextAndKeys) {
  auto e = MakeAs<SwitchSelf>(kEffectTypeCensor);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->IsActive());
  // A newly made effect has type 2 and shape 0. Reading a text without these keys gives other
  // values, as checked further down.
  EXPECT_EQ(*e->Int("type"), 2);
  EXPECT_EQ(*e->Int("shape"), 0);
  EXPECT_EQ(Text(*e),
            "enabled=value%3D1&type=2&intensity=value%3D10.000000&positionx=value%3D0.000000"
            "&positiony=value%3D0.000000&sizex=value%3D10.000000&sizey=value%3D10.000000&shape=0");
  // The effect is its own on/off parameter, so its value and keys are those of the switch. The
  // index order also differs from the text order: intensity is third in the text but has index 5,
  // and the integers type and shape have no index.
  EXPECT_EQ(e->GetParam(0), e.get());
  EXPECT_EQ(e->GetParam(1), e->Number("positionx"));
  EXPECT_EQ(e->GetParam(5), e->Number("intensity"));
  EXPECT_EQ(e->GetParam(6), nullptr);
  EXPECT_EQ(e->GetParamCount(), 6);

  e->value = 0;
  EXPECT_FALSE(e->IsActive());
  // One key with value 1 makes the effect active although its constant value is still 0.
  e->SetValueAt(0.5, 1);
  EXPECT_TRUE(e->IsActive());

  auto fresh = MakeAs<SwitchSelf>(kEffectTypeCensor);
  // 30 differs from the initial 10, so the check below can tell a kept value from a reset one.
  fresh->Number("sizex")->value = 30;
  fresh->ReadParams("");
  // Missing integers do not keep their values as the numbers do. They read as 0 and -1, not as the
  // 2 and 0 of a new effect.
  EXPECT_EQ(*fresh->Int("type"), 0);
  EXPECT_EQ(*fresh->Int("shape"), -1);
  EXPECT_EQ(fresh->Number("sizex")->value, 30);
  EXPECT_EQ(fresh->value, 1);

  // Key ranges and removal see the switch's keys only.
  auto keyed = MakeAs<SwitchSelf>(kEffectTypeCensor);
  keyed->Number("positionx")->SetValueAt(0.1, 10);
  keyed->Number("positionx")->SetValueAt(0.9, 20);
  // This looks at the keys of the parameters too, whereas the range and the removal below look at
  // the switch alone.
  EXPECT_TRUE(keyed->HasKeyframes());
  // Both stay unset until a call returns true, so they must not be read after the failed call.
  double first, last;
  EXPECT_FALSE(keyed->GetKeyTimeRange(&first, &last));
  // The key belongs to positionx, so the switch does not find it and nothing is removed.
  EXPECT_FALSE(keyed->RemoveKeyframe(keyed->Number("positionx")->keys));
  keyed->SetValueAt(0.2, 0);
  keyed->SetValueAt(0.6, 1);
  EXPECT_TRUE(keyed->GetKeyTimeRange(&first, &last));
  EXPECT_EQ(first, 0.2);
  EXPECT_EQ(last, 0.6);
  *keyed->Int("type") = 1;
  *keyed->Int("shape") = 1;
  auto tail = MakeAs<SwitchSelf>(kEffectTypeCensor);
  // The tail starts with type 2 and shape 0, so the 1s found afterwards can only have come from
  // the cut.
  keyed->SplitKeyframes(tail.get(), 0.5);
  EXPECT_EQ(*tail->Int("type"), 1);
  EXPECT_EQ(*tail->Int("shape"), 1);
  // Clears the positionx keys as well as those of the switch; if either were left, HasKeyframes
  // would still be true.
  keyed->ClearKeyframes();
  EXPECT_FALSE(keyed->HasKeyframes());
}

TEST(RadialBlurEffects, SameTextDifferentTypes) {
  EffectPtr circular = Make(kEffectTypeCircularBlur);
  EffectPtr radial = Make(kEffectTypeRadialBlur);
  EXPECT_EQ(Text(*circular), "s=value%3D5.000000");
  EXPECT_EQ(Text(*radial), "s=value%3D5.000000");
  // The two texts are identical, so the comparison must include the type. The text alone cannot
  // tell which blur it belongs to.
  EXPECT_FALSE(circular->Equals(*radial));
  EXPECT_TRUE(circular->IsActive());
}

TEST(LookEffects, ActivityStylesAndTexts) {
  for (int32_t type : {kEffectTypeVignette, kEffectTypeBorder, kEffectTypeTiles, kEffectTypeCartoon,
                       kEffectTypeMirror, kEffectTypeShadow})
    EXPECT_TRUE(Make(type)->IsActive()) << type;

  auto vignette = MakeAs<Plain>(kEffectTypeVignette);
  vignette->ReadParams("w=value%3D0&s=value%3D0");
  EXPECT_FALSE(vignette->IsActive());
  auto mirror = MakeAs<Plain>(kEffectTypeMirror);
  EXPECT_EQ(Text(*mirror), "enabled=value%3D1&mirrordirection=0");
  mirror->Switch("enabled")->value = 0;
  EXPECT_FALSE(mirror->IsActive());
  auto tiles = MakeAs<Plain>(kEffectTypeTiles);
  // The value of c is raised to its least, 1, and written back that way, while p may be 0. Tiles
  // therefore stays active on a text of zeros, unlike Vignette.
  tiles->ReadParams("c=value%3D0&p=value%3D0");
  EXPECT_EQ(tiles->Number("c")->value, 1);
  EXPECT_TRUE(tiles->IsActive());
  EXPECT_EQ(Text(*tiles), "c=value%3D1.000000&p=value%3D0.000000&s=0");

  auto border = MakeAs<Plain>(kEffectTypeBorder);
  // As with Censor, a new border has s=1 but a text without that key reads as 0.
  EXPECT_EQ(*border->Int("s"), 1);
  auto other = MakeAs<Plain>(kEffectTypeBorder);
  other->ReadParams("w=value%3D0.1");
  EXPECT_EQ(*other->Int("s"), 0);
  EXPECT_FALSE(other->Equals(*border));
  border->Number("w")->SetValueAt(0.3, 0.05);
  *border->Int("s") = 3;
  // The other border holds s=0 before the cut, so the 3 shows that the integer is copied to the
  // tail along with the keys.
  border->SplitKeyframes(other.get(), 0.5);
  EXPECT_EQ(*other->Int("s"), 3);

  auto shadow = MakeAs<Plain>(kEffectTypeShadow);
  EXPECT_EQ(shadow->GetParamCount(), 7);
  shadow->ReadParams("distance=value%3D0");
  // A shadow at distance 0 still counts as active.
  EXPECT_TRUE(shadow->IsActive());
}

}  // namespace
