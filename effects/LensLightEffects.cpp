/*
 * Describes five effects as constant field tables and builds them on request. After the key and
 * the kind, a row gives the starting value, the neutral value and the range. MakeLensLightEffect
 * finds the table of a type id and hands it to MakeFieldEffect, which builds the effect from it.
 * View in 360 goes its own way because it is built on LEffectSwitchParam instead of LEffect.
 */
#include "effects/LensLightEffects.h"

#include <iterator>

#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"

namespace {

// A field with this flag counts when the effect is asked whether it is active; the two angles of
// View in 360 go without it.
constexpr uint8_t kTested = kFieldTested;

// The scale starts at 0.8 but is neutral at 1, the upper end of its range.
constexpr LFieldSpec kFisheye[] = {
    {"strength", LFieldKind::kNumber, 5, 0, -10, 10, kTested},
    {"scale", LFieldKind::kNumber, 0.8, 1, 0.4, 1, kTested},
};
constexpr LFieldSpec kFisheyeRemoval[] = {
    {"strength", LFieldKind::kNumber, 3, 0, -10, 10, kTested},
    {"scale", LFieldKind::kNumber, 1, 1, 0.4, 1, kTested},
};
constexpr LFieldSpec kDirectionalBlur[] = {
    {"s", LFieldKind::kNumber, 5, 0, 0, 25, kTested},
    {"a", LFieldKind::kNumber, 0, 0, -180, 180, kTested},
};
// The neutral 0 of "s", "rx" and "ry" lies below their lowest value 1, so no value in range equals
// it.
constexpr LFieldSpec kSpotlight[] = {
    {"x", LFieldKind::kNumber, 0, 0, -100, 100, kTested},  {"y", LFieldKind::kNumber, 0, 0, -100, 100, kTested},
    {"ra", LFieldKind::kNumber, 50, 0, 0, 200, kTested},   {"s", LFieldKind::kNumber, 1, 0, 1, 10, kTested},
    {"r", LFieldKind::kNumber, 0, 0, 0, 255, kTested},     {"g", LFieldKind::kNumber, 0, 0, 0, 255, kTested},
    {"b", LFieldKind::kNumber, 0, 0, 0, 255, kTested},     {"rx", LFieldKind::kNumber, 100, 0, 1, 100, kTested},
    {"ry", LFieldKind::kNumber, 100, 0, 1, 100, kTested},  {"o", LFieldKind::kNumber, 1, 1, 0, 1, kTested},
};
// The angles' neutral value lies outside their range: only the switch
// decides whether the view is active.
constexpr LFieldSpec kViewIn360[] = {
    {"enabled", LFieldKind::kSwitch, 1, 0, 0, 0, kTested},
    {"horizontal", LFieldKind::kNumber, 0, 1000, -180, 180},
    {"vertical", LFieldKind::kNumber, 0, 1000, -180, 180},
};

constexpr LFieldClassSpec kSpecs[] = {
    FieldClassSpec(kEffectTypeFisheye, kFisheye),
    FieldClassSpec(kEffectTypeFisheyeRemoval, kFisheyeRemoval),
    FieldClassSpec(kEffectTypeDirectionalBlur, kDirectionalBlur),
    FieldClassSpec(kEffectTypeSpotlight, kSpotlight),
};
constexpr LFieldClassSpec kViewIn360Spec = FieldClassSpec(kEffectTypeViewIn360, kViewIn360, kFieldClassSelfKeysOnly);

}  // namespace

// View in 360 has to be tested before the lookup, since kSpecs has no row for it.
LEffect* MakeLensLightEffect(int32_t typeId) {
  if (typeId == kEffectTypeViewIn360) return MakeFieldEffect<LEffectSwitchParam>(kViewIn360Spec);
  const LFieldClassSpec* spec = FindFieldClassSpec(kSpecs, static_cast<int32_t>(std::size(kSpecs)), typeId);
  return spec ? MakeFieldEffect<LEffect>(*spec) : nullptr;
}
