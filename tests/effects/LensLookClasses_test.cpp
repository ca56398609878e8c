// The lens, light and look classes that join the class table at start-up:
// defaults, activity and texts that read back byte for byte.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "effects/EffectRenderers.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"
#include "effects/LookFilterEffects.h"

namespace {

// The render classes have to be registered before the effect is made, since these types join the
// class table at that point.
EffectPtr MakeRendered(int32_t typeId, const char* text = nullptr) {
  RegisterEffectRenderClasses();
  EffectPtr e = Make(typeId);
  if (e && text) e->ReadParams(text);
  return e;
}

double NumberOf(const LEffect& e, const char* key) {
  const auto* f = dynamic_cast<const LFieldEffect<LEffect>*>(&e);
  // Both a class without fields and an unknown key end in a null pointer, which becomes a number
  // that none of the tests expects.
  const LEffectParam* p = f ? f->Number(key) : nullptr;
  return p ? p->value : -12345;
}

TEST(LensLookClassesTest, DefaultsAndActivity) {
  EXPECT_EQ(NumberOf(*MakeRendered(kEffectTypeFisheyeRemoval), "strength"), 3);
  EXPECT_EQ(NumberOf(*MakeRendered(kEffectTypeFisheyeRemoval), "scale"), 1);
  EXPECT_EQ(NumberOf(*MakeRendered(kEffectTypeFisheye), "strength"), 5);
  EXPECT_EQ(NumberOf(*MakeRendered(kEffectTypeFisheye), "scale"), 0.8);
  EXPECT_TRUE(MakeRendered(kEffectTypeFisheye)->IsActive());

  // The switch overrules the other values: a horizontal turn of 40 does not make the effect
  // active.
  EXPECT_FALSE(MakeRendered(kEffectTypeViewIn360, "enabled=value%3D0&horizontal=value%3D40")->IsActive());
  EXPECT_TRUE(MakeRendered(kEffectTypeViewIn360)->IsActive());

  EffectPtr lut = MakeRendered(kEffectTypeColorLookupTable);
  ASSERT_NE(dynamic_cast<LColorLookupTableEffect*>(lut.get()), nullptr);
  EXPECT_FALSE(lut->IsActive());
  // The table needs both a path and a strength above zero; taking away either one makes it
  // inactive.
  EXPECT_TRUE(MakeRendered(kEffectTypeColorLookupTable, "value=1&path=a.cube")->IsActive());
  EXPECT_FALSE(MakeRendered(kEffectTypeColorLookupTable, "value=0&path=a.cube")->IsActive());

  EXPECT_TRUE(MakeRendered(kEffectTypeGlitch)->IsActive());
  // Both cs and ocm must be zero before Glitch counts as inactive. With cs alone at zero, the
  // default ocm keeps it working.
  EXPECT_FALSE(MakeRendered(kEffectTypeGlitch, "cs=value%3D0&ocm=value%3D0")->IsActive());
  EXPECT_TRUE(MakeRendered(kEffectTypeGlitch, "cs=value%3D0")->IsActive());
  // No keys are set in either text. A nonzero ocaf makes the effect report keyframes over the
  // whole range 0 to 1, as its picture changes by itself.
  EffectPtr still = MakeRendered(kEffectTypeGlitch, "ocaf=value%3D0");
  EffectPtr moving = MakeRendered(kEffectTypeGlitch, "ocaf=value%3D0.5");
  EXPECT_FALSE(still->HasKeyframes());
  // Started outside the valid range so that the 0 and 1 below must come from the call.
  double first = -1, last = -1;
  EXPECT_TRUE(moving->HasKeyframes());
  EXPECT_TRUE(moving->GetKeyTimeRange(&first, &last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1);
  // Old Photo with only the vignette size away from neutral is inactive.
  EXPECT_TRUE(MakeRendered(kEffectTypeOldPhoto)->IsActive());
  EXPECT_FALSE(MakeRendered(kEffectTypeOldPhoto, "gstr=value%3D0&vstr=value%3D0&sstr=value%3D0&dstr=value%3D0&"
                                                 "bstr=value%3D0&vsize=value%3D40")
                   ->IsActive());
  EffectPtr dust = MakeRendered(kEffectTypeDustScratches);
  ASSERT_NE(dust, nullptr);
  // Dust & Scratches is itself a number parameter, so its strength is the value of the effect
  // object and not of a named field.
  EXPECT_EQ(static_cast<LEffectParam*>(dust.get())->value, 0.75);
  EXPECT_EQ(Text(*dust).find("&gtype=0") != std::string::npos, true);
  // A text without "ocf" keeps the frequency.
  EXPECT_EQ(NumberOf(*MakeRendered(kEffectTypeGlitch, "cs=value%3D0.5"), "ocf"), 0.3);
}

TEST(LensLookClassesTest, TextsReadBackByteForByte) {
  struct Case {
    int32_t typeId;
    const char* text;
  };
  for (const Case& c : {Case{kEffectTypeFisheye, "strength=value%3D-4&scale=value%3D0.5"},
                        Case{kEffectTypeDirectionalBlur, "a=value%3D90"},
                        Case{kEffectTypeSpotlight, "ra=value%3D20&o=value%3D0.5"},
                        Case{kEffectTypeViewIn360, "enabled=value%3D1&vertical=value%3D-20"},
                        Case{kEffectTypeColorLookupTable, "value=0.25&path=%2Fx%2Fy%20z.CUBE&etime=99"},
                        Case{kEffectTypeGlitch, "cs=value%3D-0.5&ocm=value%3D1"},
                        Case{kEffectTypeDustScratches, "value=0.5&gtype=3"},
                        Case{kEffectTypeOldPhoto,
                             "gstr=value%3D0.25%26keys%3D2%26position0%3D0%26value0%3D0%26position1%3D1%26value1%3D1&gf=4"}}) {
    EffectPtr a = MakeRendered(c.typeId, c.text);
    ASSERT_NE(a, nullptr) << c.typeId;
    // The first written text is the reference, not the case's own text, because writing may add
    // keys the case left out. Reading that text and writing it again must change nothing.
    const std::string written = Text(*a);
    EffectPtr b = MakeRendered(c.typeId, written.c_str());
    EXPECT_EQ(Text(*b), written) << c.typeId;
    EXPECT_TRUE(a->Equals(*b)) << c.typeId;
    // The clone goes through its own copying code, so its text is compared as well.
    EffectPtr copy(a->Clone());
    EXPECT_EQ(Text(*copy), written);
  }
  auto lut = MakeAs<LColorLookupTableEffect>(kEffectTypeColorLookupTable);
  ASSERT_TRUE(lut);
  lut->ReadParams("path=%2Fx%2Fy%20z.CUBE&etime=99");
  // The escaped slashes and the space must come back as plain characters in the stored path.
  EXPECT_EQ(std::u16string(lut->path.c_str()), u"/x/y z.CUBE");
  EXPECT_EQ(lut->etime, 99);
  // Parameter 0 is the effect object itself and parameter 1 its strength member, so both are
  // compared by address.
  EXPECT_EQ(lut->GetParam(0), lut.get());
  EXPECT_EQ(lut->GetParam(1), &lut->strength);
}

}  // namespace
