/*
 * Describes seven effects as tables of named fields and builds the effect object for a type id.
 * Five of them are pure data, found in kSpecs and made by the generic field effect. The other two
 * need behaviour of their own, so they have small subclasses built on separate specs: one computes
 * an output size from its percentages, the other corrects a stored mode after reading.
 */
#include "effects/ColourFocusEffects.h"

#include <cmath>
#include <iterator>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"

namespace {

constexpr uint8_t kTested = kFieldTested;
using K = LFieldKind;

// RenderColorBalance asks for these nine names as strings through kBalanceKeys, so a rename here
// has to be made there too.
constexpr LFieldSpec kColorBalance[] = {
    {"scr", K::kNumber, 0, 0, -1, 1, kTested}, {"smg", K::kNumber, 0, 0, -1, 1, kTested},
    {"syb", K::kNumber, 0, 0, -1, 1, kTested}, {"mcr", K::kNumber, 0, 0, -1, 1, kTested},
    {"mmg", K::kNumber, 0, 0, -1, 1, kTested}, {"myb", K::kNumber, 0, 0, -1, 1, kTested},
    {"hcr", K::kNumber, 0, 0, -1, 1, kTested}, {"hmg", K::kNumber, 0, 0, -1, 1, kTested},
    {"hyb", K::kNumber, 0, 0, -1, 1, kTested},
};
constexpr LFieldSpec kColorBoost[] = {
    {"br", K::kNumber, 0.5, 0.5, 0.4, 0.75, kTested},
    {"st", K::kNumber, 0.33, 0, 0, 1, kTested},
};
constexpr LFieldSpec kLiquidResize[] = {
    {"width2", K::kNumber, 100, 100, 10, 200},
    {"height2", K::kNumber, 100, 100, 10, 200},
};
// Written as "type", then x, y, irad, orad, str (the parameters' order too).
constexpr LFieldSpec kLocalFocus[] = {
    {"type", K::kInt, 0, 0, 0, 0, 0, 0},
    {"x", K::kNumber, 0.5, 0, 0, 1},
    {"y", K::kNumber, 0.5, 0, 0, 1},
    {"irad", K::kNumber, 0.1, 0, 0, 1},
    {"orad", K::kNumber, 0.25, 0, 0, 1},
    {"str", K::kNumber, 12.5, 0, 0, 50},
};
constexpr LFieldSpec kVintage[] = {
    {"bl", K::kSwitch, 1},
    {"blstr", K::kNumber, 50, 0, 0, 100},
    {"vin", K::kSwitch, 1},
    {"vinsize", K::kNumber, 0.25, 0, 0, 0.5},
    {"vinstr", K::kNumber, 0.5, 0, 0, 1.5},
};
constexpr LFieldSpec kAmber[] = {
    {"br", K::kNumber, 0.5, 0, 0.25, 0.75},
    {"str", K::kNumber, 1, 0, 0, 1, kTested},
};
constexpr LFieldSpec kNocturnal[] = {
    {"br", K::kNumber, 0.5, 0, 0, 1},
    {"str", K::kNumber, 1, 0, 0, 1, kTested},
};

constexpr LFieldClassSpec kSpecs[] = {
    FieldClassSpec(kEffectTypeColorBalance, kColorBalance),
    FieldClassSpec(kEffectTypeColorBoost, kColorBoost),
    FieldClassSpec(kEffectTypeVintage, kVintage, kFieldClassAlwaysActive),
    FieldClassSpec(kEffectTypeAmber, kAmber),
    FieldClassSpec(kEffectTypeNocturnal, kNocturnal),
};
constexpr LFieldClassSpec kLiquidResizeSpec = FieldClassSpec(kEffectTypeLiquidResize, kLiquidResize, kFieldClassAlwaysActive);
constexpr LFieldClassSpec kLocalFocusSpec = FieldClassSpec(kEffectTypeLocalFocus, kLocalFocus, kFieldClassAlwaysActive);

// Only the static values count: keys never animate the size.
class LLiquidResizeEffect final : public LFieldEffect<LEffect> {
 public:
  LLiquidResizeEffect() : LFieldEffect<LEffect>(kLiquidResizeSpec) {}
  LEffect* Clone() const override { return CheckedNew<LLiquidResizeEffect>(*this); }
  bool HasKeyframes() const override { return false; }
  void AdjustOutputSize(int32_t* width, int32_t* height) const override {
    // Either lookup may give null. A missing percentage counts as 100, which keeps a side between
    // 1 and 16384 as it is.
    const LEffectParam* w = Number("width2");
    const LEffectParam* h = Number("height2");
    *width = LiquidResizeSide(*width, w ? w->value : 100);
    *height = LiquidResizeSide(*height, h ? h->value : 100);
  }
};

// A mode the focus blur does not know reads as the default circle.
class LLocalFocusEffect final : public LFieldEffect<LEffect> {
 public:
  LLocalFocusEffect() : LFieldEffect<LEffect>(kLocalFocusSpec) {}
  LEffect* Clone() const override { return CheckedNew<LLocalFocusEffect>(*this); }
  void ReadParams(const char* text) override {
    LFieldEffect<LEffect>::ReadParams(text);
    // The base class has to read the text first, because the check works on the stored result.
    // With four modes, 3 is kept while 4 and -1 both become 0.
    int32_t* mode = Int("type");
    if (mode && (*mode < 0 || *mode >= kLocalFocusModes)) *mode = 0;
  }
};

}  // namespace

int32_t LiquidResizeSide(int32_t side, double percent) {
  // At 50 percent a side of 1081 gives trunc(540.5) = 540.
  const double v = std::trunc(percent * 0.01 * side);
  // Written as a negated test so that NaN also ends here and gives 1. Both limits are checked
  // before the cast, since converting an out-of-range double to an integer is undefined.
  if (!(v >= 1)) return 1;
  return v > 16384 ? 16384 : static_cast<int32_t>(v);
}

LEffect* MakeColourFocusEffect(int32_t typeId) {
  // These two types are not in kSpecs, so they must be picked out before the table lookup. A
  // generic field effect would lack their overrides.
  if (typeId == kEffectTypeLiquidResize) return CheckedNew<LLiquidResizeEffect>();
  if (typeId == kEffectTypeLocalFocus) return CheckedNew<LLocalFocusEffect>();
  const LFieldClassSpec* spec = FindFieldClassSpec(kSpecs, static_cast<int32_t>(std::size(kSpecs)), typeId);
  return spec ? MakeFieldEffect<LEffect>(*spec) : nullptr;
}
