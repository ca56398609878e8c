// The type table and the factory: names, which ids make objects of which
// class, registration, copies, splits and the retired blur type.
#include "EffectTestSupport.h"
#include "effects/ColourFocusEffects.h"
#include "Utf.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectSplit.h"
#include "effects/EffectTypes.h"
#include "effects/KeptTextEffect.h"
#include "effects/OneParamEffects.h"
#include "effects/TypeOnlyEffect.h"
#include "effects/VirtualDubFilterEffect.h"
#include "project/clips/EffectChain.h"

namespace {

using Pairs = std::vector<std::pair<double, double>>;

// An id without a name gives an empty text, whether it is a gap in the table (13, 16), a filter id
// (600) or outside the named ids (0, -5, 1029).
TEST(EffectTypes, NamesFollowTheTable) {
  struct Case {
    int32_t id;
    const char* name;
  } cases[] = {{1, "Black and White"}, {20, "Time remapping"}, {56, "X-ray"},       {58, "Pan & Zoom"},
               {62, "Place in 360"},   {67, "Cross Fade"},     {126, "Frame Interpolation"},
               {400, "Clear Mask"},    {1009, "Pan"},          {1018, "Click/Pop Removal"},
               {1019, "De-esser"},     {1028, "VST Plugins"},  {13, ""},             {16, ""},
               {600, ""},              {0, ""},                {-5, ""},             {1029, ""}};
  for (const Case& c : cases) EXPECT_EQ(U8(GetEffectName(c.id)), c.name) << c.id;
}

// A name is no promise of an object: the first list has names but no class, the second has ids
// that are gaps or lie out of range. Code that calls the factory with an id from a project must
// expect null in both cases.
TEST(EffectTypes, NamedIdsWithoutClassMakeNothing) {
  for (int32_t id : {20, 67, 1015, 1016, 1023}) {
    EXPECT_STRNE(U8(GetEffectName(id)).c_str(), "") << id;
    EXPECT_EQ(Make(id), nullptr) << id;
  }
  for (int32_t id : {-1, 0, 13, 16, 18, 120, 127, 399, 401, 499, 1029, 100000})
    EXPECT_EQ(Make(id), nullptr) << id;
}

// Walks past both ends of the table, from -2 to 1030, so that EffectTypeHasClass and the factory
// have to agree on the gaps as well as on the used ids. A class added to one of the two but not
// the other fails here.
TEST(EffectTypes, EveryIdWithAClassMakesADefaultEffect) {
  for (int32_t id = -2; id <= 1030; ++id) {
    EffectPtr effect = Make(id);
    ASSERT_EQ(effect != nullptr, EffectTypeHasClass(id)) << id;
    // Null is the agreed answer for an id without a class, and the assertion above has already
    // checked that it was expected.
    if (!effect) continue;
    EXPECT_EQ(effect->typeId, id);
    EXPECT_EQ(U8(effect->GetPresetName()), "Default Preset");
    EXPECT_EQ(effect->next, nullptr);
    EXPECT_EQ(effect->flags, 0u);
    EffectPtr copy(CloneEffect(*effect));
    ASSERT_NE(copy, nullptr) << id;
    EXPECT_TRUE(copy->Equals(*effect)) << id;
    EXPECT_EQ(copy->typeId, id);
  }
}

TEST(EffectTypes, FilterIdsCarryTheFilterNumberOnly) {
  // The filter number is the type id less 500, so 600 carries 100 and 601 would carry 101.
  auto filter = MakeAs<LVirtualDubFilterEffect>(600);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->FilterNumber(), 100);
  EXPECT_EQ(U8(filter->filterName), "");
  // Whatever the stored text says, it is kept as it is and names no library.
  const char* stored = "path=%2Ftmp%2Fevil.vdf&name=x&data=1";
  filter->ReadParams(stored);
  EXPECT_EQ(Text(*filter), stored);
  EffectPtr other = Make(601);
  // Both objects are of one class, yet they differ in type id and in stored text, so Equals has to
  // look further than the class.
  EXPECT_EQ(typeid(*other), typeid(*filter));  // one class for the whole range
  EXPECT_FALSE(other->Equals(*filter));
}

TEST(EffectTypes, ClassesOfTheOneParameterTable) {
  EXPECT_NE(MakeAs<LBlackAndWhiteEffect>(kEffectTypeBlackAndWhite), nullptr);
  EXPECT_NE(MakeAs<LAutoFixEffect>(kEffectTypeAutoFix), nullptr);
  EXPECT_NE(MakeAs<LHueCycleEffect>(kEffectTypeHueCycle), nullptr);
  EXPECT_NE(MakeAs<LPanEffect>(kEffectTypePan), nullptr);
  auto oil = MakeAs<LEffectParam>(kEffectTypeOilPainting);
  EXPECT_EQ(oil->value, 3);
  EXPECT_EQ(oil->minimum, 3);
  EXPECT_EQ(oil->maximum, 21);
  // A neutral value of 100 means that full opacity counts as no change, where a neutral value of 0
  // would make the untouched effect look active.
  auto transparency = MakeAs<LEffectParam>(kEffectTypeTransparency);
  EXPECT_EQ(transparency->neutral, 100);
  // Types without parameters share one class, so the type id is what tells them apart: each equals
  // a fresh object of its own id but not a blur.
  for (int32_t id : {kEffectTypeClearMask, kEffectTypeAmRadio, kEffectTypeTelephone}) {
    auto plain = MakeAs<LTypeOnlyEffect>(id);
    EXPECT_FALSE(plain->HasKeyframes());
    EXPECT_TRUE(plain->Equals(LTypeOnlyEffect(id)));
    EXPECT_FALSE(plain->Equals(*Make(kEffectTypeBlur)));
  }
}

TEST(EffectTypes, ClassesWithoutTheirOwnBuildKeepTheirText) {
  // A null creator takes the registered class away, and the factory then falls back to an effect
  // that holds its parameter text unread. That is why "%20" comes back with its escape in place.
  RegisterEffectClass(94, 94, nullptr);  // Color Balance without its registered class
  EffectPtr motion = Make(94);
  ASSERT_NE(dynamic_cast<LKeptTextEffect*>(motion.get()), nullptr);
  motion->ReadParams("x=1&y=%20");
  EXPECT_EQ(Text(*motion), "x=1&y=%20");
  EXPECT_FALSE(motion->HasKeyframes());
  // Registrations belong to the process and not to the test, so the real creator has to go back in
  // or later tests would get the fallback for 94.
  RegisterEffectClass(94, 94, MakeColourFocusEffect);
}

// The arguments after the id are neutral value, value, minimum and maximum. The value 42 serves as
// a marker: finding it in an effect shows that this creator made it.
LEffect* MakeRegisteredDouble(int32_t typeId) { return new LEffectParam(typeId, 0, 42, 0, 100); }

TEST(EffectTypes, RegisteredClassesReplaceTheTableEntries) {
  RegisterEffectClass(94, 94, MakeRegisteredDouble);  // in place of Color Balance's class
  auto motion = MakeAs<LEffectParam>(94);
  EXPECT_EQ(motion->value, 42);
  // Registration can replace the class of a type but cannot give one to a type that the table
  // lists without it, so 20 still makes nothing.
  RegisterEffectClass(20, 20, MakeRegisteredDouble);
  EXPECT_EQ(Make(20), nullptr);  // a type without class stays without
  RegisterEffectClass(94, 94, nullptr);
  EXPECT_NE(dynamic_cast<LKeptTextEffect*>(Make(94).get()), nullptr);
  RegisterEffectClass(94, 94, MakeColourFocusEffect);
}

TEST(EffectTypes, Classifications) {
  // The two groups overlap only at 34 and 58, so neither answer can be derived from the other.
  for (int32_t id = 0; id <= 130; ++id) {
    bool gpu = id == 30 || id == 33 || id == 34 || id == 35 || id == 53 || id == 58 || (id >= 89 && id <= 91);
    bool upscaling = id == 31 || id == 34 || id == 46 || id == 58 || id == 64 || id == 78 || id == 80;
    EXPECT_EQ(IsGpuTransformEffectType(id), gpu) << id;
    EXPECT_EQ(IsUpscalingEffectType(id), upscaling) << id;
  }
}

TEST(SplitEffect, WithoutKeysBothHalvesKeepTheSetting) {
  auto blur = MakeAs<LEffectParam>(kEffectTypeBlur);
  blur->value = 30;
  blur->flags = kEffectFlagSelected;
  // The effect passed in stays as the first half and the second half is returned as a new object
  // that the caller owns. With no keys there is nothing to cut, so both carry the value 30.
  EffectPtr tail(SplitEffect(blur.get(), 0.5));
  ASSERT_NE(tail, nullptr);
  EXPECT_TRUE(tail->Equals(*blur));
  EXPECT_EQ(blur->value, 30);
  EXPECT_EQ(blur->keys, nullptr);
}

TEST(SplitEffect, KeysGoToTheHalvesWithFlagsAndUserData) {
  auto blur = MakeAs<LEffectParam>(kEffectTypeBlur);
  blur->SetValueAt(0, 0);
  blur->SetValueAt(1, 40);
  blur->userData = 5;
  blur->flags = kEffectFlagCollapsed;
  EffectPtr tail(SplitEffect(blur.get(), 0.25));
  auto* t = dynamic_cast<LBlurEffect*>(tail.get());
  ASSERT_NE(t, nullptr);
  // Halfway values are computed at the cut: a quarter of the way from 0 to 40 is 10. That value
  // ends the first half and starts the second, and each half is stretched to run from 0 to 1
  // again.
  EXPECT_EQ(Keys(blur->keys), (Pairs{{0, 0}, {1, 10}}));
  EXPECT_EQ(Keys(t->keys), (Pairs{{0, 10}, {1, 40}}));
  EXPECT_EQ(t->userData, 5);
  EXPECT_EQ(t->flags, kEffectFlagCollapsed);
  EXPECT_EQ(SplitEffect(nullptr, 0.5), nullptr);
}

// The retired type held one signed amount. A positive one becomes blur, a negative one becomes
// sharpen with its sign dropped, and the other part gets 0. The result is limited to 50, as -80
// shows.
TEST(RetiredBlurSharpen, ConstantAmountsGoToOnePart) {
  struct Case {
    const char* text;
    double blur;
    double sharpen;
  } cases[] = {{"value=-30", 0, 30}, {"value=25", 25, 0}, {"value=0", 0, 0}, {"value=-80", 0, 50}};
  for (const Case& c : cases) {
    auto blur = MakeAs<LEffectParam>(kEffectTypeBlur);
    auto sharpen = MakeAs<LEffectParam>(kEffectTypeSharpen);
    ReadRetiredBlurPart(blur.get(), c.text);
    ReadRetiredSharpenPart(sharpen.get(), c.text);
    EXPECT_EQ(blur->value, c.blur) << c.text;
    EXPECT_EQ(sharpen->value, c.sharpen) << c.text;
  }
}

TEST(RetiredBlurSharpen, KeysOfOppositeSignMeetAtZero) {
  const char* text = "value=0&keys=3&position0=0&value0=-20&nextcpposition0=0.2&nextcpvalue0=3"
                     "&position1=1&value1=20&position2=1&value2=-20";
  auto blur = MakeAs<LEffectParam>(kEffectTypeBlur);
  auto sharpen = MakeAs<LEffectParam>(kEffectTypeSharpen);
  ReadRetiredBlurPart(blur.get(), text);
  ReadRetiredSharpenPart(sharpen.get(), text);
  // Going from -20 to 20 crosses zero at 0.5, so both parts get an extra key there. Without it the
  // blur would ramp from 0 at the start and already be 10 at 0.5, where it should still be 0. The
  // jump at position 1 changes sign too and gets its own zero key, which makes five keys from
  // three.
  EXPECT_EQ(Keys(blur->keys), (Pairs{{0, 0}, {0.5, 0}, {1, 20}, {1, 0}, {1, 0}}));
  EXPECT_EQ(Keys(sharpen->keys), (Pairs{{0, 20}, {0.5, 0}, {1, 0}, {1, 0}, {1, 20}}));
  EXPECT_EQ(blur->keys->out.dt, 0);  // every key becomes linear
}

TEST(RetiredBlurSharpen, TheChainReaderMakesBlurThenSharpen) {
  RegisterEffects();
  LEffectChain chain;
  // Type 16 makes no object in the factory, so the reader itself has to turn this single record
  // into two effects. The data is escaped once more inside the record: "%3D" is the equals sign of
  // "value=".
  chain.ReadRecord("size=1&type0=16&preset0=Default%20Preset&data0=value%3D-30.000000");
  ASSERT_NE(chain.effects, nullptr);
  ASSERT_NE(chain.effects->next, nullptr);
  EXPECT_EQ(chain.effects->typeId, kEffectTypeBlur);
  EXPECT_EQ(chain.effects->next->typeId, kEffectTypeSharpen);
  EXPECT_EQ(Text(*chain.effects), "value=0.000000");
  EXPECT_EQ(Text(*chain.effects->next), "value=30.000000");
}

TEST(EffectChainText, EffectsRoundTripThroughTheChainRecord) {
  RegisterEffects();
  LEffectChain chain;
  EffectPtr glow = Make(kEffectTypeGlow);
  static_cast<LEffectParam*>(glow.get())->SetValueAt(0.5, 70);
  chain.AppendEffect(glow.release());
  chain.AppendEffect(Make(kEffectTypeNegative).release());
  chain.AppendEffect(Make(620).release());
  LStringA record;
  chain.WriteRecord(&record, false);
  LEffectChain back;
  back.ReadRecord(record.c_str());
  // Equals ignores key positions, so it would not notice if the glow key had moved from 0.5.
  // Writing the chain a second time and comparing the texts covers what Equals leaves out.
  EXPECT_TRUE(back.Equals(chain));
  LStringA again;
  back.WriteRecord(&again, false);
  EXPECT_STREQ(again.c_str(), record.c_str());
}

}  // namespace
