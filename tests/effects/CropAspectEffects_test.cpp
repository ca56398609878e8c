// Crop and the aspect-ratio effects: sizes per ratio, the node sizes,
// equality of ratios and Crop's activity and text.
#include "EffectTestSupport.h"
#include "effects/CropAspectEffects.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"

namespace {

// The fields are set directly and not through ReadParams, so a test can pass zero, negative or
// huge sides to the size methods.
std::unique_ptr<LAspectRatioEffect> Ratio(int32_t type, int32_t num, int32_t den) {
  auto e = MakeAs<LAspectRatioEffect>(type);
  e->numerator = num;
  e->denominator = den;
  return e;
}

// Compares two answers for each ratio. AdjustOutputSize falls back to the input size when the
// ratio is unusable, while NodeSize can also return false, meaning that the frame passes through.
TEST(AspectRatioEffects, SizesPerRatio) {
  struct Case {
    int32_t type, num, den, w, h;
    int32_t adjustedW, adjustedH;  // AdjustOutputSize
    int32_t nodeW, nodeH;          // 0: passes through
  };
  // For 4:3 on 1920x1080, crop and stretch keep the height: 1080 * 4 / 3 is 1440 wide. Letterbox
  // and blur pad keep the width: 1920 * 3 / 4 is 1440 high. Crop sizes come out even: 1920 * 9 /
  // 21 is 822.86 and gives 822, and a side of 999 gives 1000. 32:18 reduces to 16:9, which the
  // frame already has, so no node is needed.
  const Case cases[] = {
      {kEffectTypeCropToAspect, 4, 3, 1920, 1080, 1440, 1080, 1440, 1080},
      {kEffectTypeStretchToAspect, 4, 3, 1920, 1080, 1440, 1080, 1440, 1080},
      {kEffectTypeLetterboxToAspect, 4, 3, 1920, 1080, 1920, 1440, 1920, 1440},
      {kEffectTypeBlurPadToAspect, 4, 3, 1920, 1080, 1920, 1440, 1920, 1440},
      {kEffectTypeCropToAspect, 21, 9, 1920, 1080, 1920, 822, 1920, 822},
      {kEffectTypeStretchToAspect, 21, 9, 1920, 1080, 2520, 1080, 2520, 1080},
      {kEffectTypeLetterboxToAspect, 21, 9, 1920, 1080, 2520, 1080, 2520, 1080},
      {kEffectTypeCropToAspect, 1, 1, 1001, 1000, 1000, 1000, 1000, 1000},
      {kEffectTypeCropToAspect, 1, 1, 999, 1000, 1000, 1000, 1000, 1000},
      {kEffectTypeStretchToAspect, 16, 9, 1920, 1080, 1920, 1080, 0, 0},
      {kEffectTypeStretchToAspect, 32, 18, 1920, 1080, 1920, 1080, 0, 0},
      {kEffectTypeLetterboxToAspect, 1, 1, 1001, 1000, 1001, 1001, 1002, 1002},  // odd size, even node
      {kEffectTypeLetterboxToAspect, 0, 9, 1920, 1080, 1920, 1080, 0, 0},
      // Sides out of 1..16384 count as no ratio, and nothing overflows.
      {kEffectTypeStretchToAspect, 1000, 1, 1920, 1080, 1920, 1080, 0, 0},
      {kEffectTypeLetterboxToAspect, 2000000000, 1, 1920, 1080, 1920, 1080, 1920, 1080},
      {kEffectTypeStretchToAspect, -16, 9, 1920, 1080, 1920, 1080, 0, 0},
  };
  for (const Case& c : cases) {
    auto e = Ratio(c.type, c.num, c.den);
    int32_t w = c.w, h = c.h;
    e->AdjustOutputSize(&w, &h);
    EXPECT_EQ(w, c.adjustedW) << c.type << " " << c.num << ":" << c.den << " " << c.w << "x" << c.h;
    EXPECT_EQ(h, c.adjustedH) << c.type << " " << c.num << ":" << c.den << " " << c.w << "x" << c.h;
    // AdjustOutputSize wrote its answer into w and h, so they are set back to the input before
    // NodeSize reads them.
    w = c.w, h = c.h;
    bool node = e->NodeSize(&w, &h);
    // When NodeSize returns false its sizes are ignored and 0 is compared, which matches the zeros
    // in the table.
    EXPECT_EQ(node ? w : 0, c.nodeW) << c.type << " " << c.num << ":" << c.den;
    EXPECT_EQ(node ? h : 0, c.nodeH) << c.type << " " << c.num << ":" << c.den;
  }
}

TEST(AspectRatioEffects, TextAndEquality) {
  auto a = MakeAs<LAspectRatioEffect>(kEffectTypeCropToAspect);
  EXPECT_EQ(Text(*a), "aspectrationum=0&aspectratioden=0");
  EXPECT_EQ(Text(*Make(kEffectTypeBlurPadToAspect)), "aspectrationum=0&aspectratioden=0&str=value%3D12.500000");
  a->ReadParams("aspectrationum=16&aspectratioden=9");
  auto b = Ratio(kEffectTypeCropToAspect, 32, 18);
  // Ratios are compared by value: 16 * 18 and 9 * 32 are both 288. The effect type must match as
  // well, as the next check shows.
  EXPECT_TRUE(a->Equals(*b));
  EXPECT_FALSE(a->Equals(*Ratio(kEffectTypeStretchToAspect, 16, 9)));
  auto none = MakeAs<LAspectRatioEffect>(kEffectTypeCropToAspect);
  // The results fit cross multiplication. 0:0 gives 0 on both sides against 0:5 and 3:0, so it
  // equals each of them, yet 0:5 against 3:0 compares 0 with 15. Equality is therefore not
  // transitive for ratios with a zero side.
  EXPECT_TRUE(none->Equals(*Ratio(kEffectTypeCropToAspect, 0, 5)));
  EXPECT_TRUE(none->Equals(*Ratio(kEffectTypeCropToAspect, 3, 0)));
  EXPECT_FALSE(Ratio(kEffectTypeCropToAspect, 0, 5)->Equals(*Ratio(kEffectTypeCropToAspect, 3, 0)));
  auto pad = Ratio(kEffectTypeBlurPadToAspect, 4, 3);
  auto pad2 = Ratio(kEffectTypeBlurPadToAspect, 4, 3);
  // The ratio stays the same, so the strength of 30 against the default 12.5 is what makes the two
  // unequal.
  pad2->ReadParams("aspectrationum=4&aspectratioden=3&str=value%3D30");
  EXPECT_EQ(pad2->strength.value, 30);
  EXPECT_FALSE(pad->Equals(*pad2));
  // The count is 2 but both entries are null, so code that walks the parameters has to check each
  // pointer.
  EXPECT_EQ(pad->GetParamCount(), 2);
  EXPECT_EQ(pad->GetParam(0), nullptr);
  EXPECT_EQ(pad->GetParam(1), nullptr);
  EXPECT_FALSE(pad->HasKeyframes());
  // The number does not fit in 32 bits. It reads as 0, replacing the earlier 4, and is neither
  // wrapped nor cut to the largest value.
  pad->ReadParams("aspectrationum=99999999999&aspectratioden=3");
  EXPECT_EQ(pad->numerator, 0);
}

TEST(CropEffect, ActivityAndText) {
  using Field = LFieldEffect<LEffect>;
  auto crop = MakeAs<Field>(kEffectTypeCrop);
  // The default rectangle runs from 0 to 100 on both axes, which is the whole frame, so there is
  // nothing to crop.
  EXPECT_FALSE(crop->IsActive());
  EXPECT_EQ(Text(*crop),
            "x1=value%3D0.000000&y1=value%3D0.000000&x2=value%3D100.000000&y2=value%3D100.000000&restraint2=0");
  // A change of a hundredth is enough to make the effect active.
  crop->Number("x2")->value = 99.99;
  EXPECT_TRUE(crop->IsActive());
  *crop->Int("restraint2") = 2;
  // Text with missing fields treats the two kinds differently: the number x2 keeps its 99.99,
  // while the integer restraint2 goes from 2 back to 0.
  crop->ReadParams("x1=value%3D10");
  EXPECT_EQ(crop->Number("x1")->value, 10);
  EXPECT_EQ(crop->Number("x2")->value, 99.99);
  EXPECT_EQ(*crop->Int("restraint2"), 0);
  // The four numbers count as parameters; the integer does not.
  EXPECT_EQ(crop->GetParamCount(), 4);
}

}  // namespace
