/*
 * Holds constant tables of keyed number fields and turns them into effect objects. Each table
 * names an effect's parameters with their starting values and ranges, and kSpecs ties each table
 * to a type id. MakeColorToneEffect looks the id up there and passes the matching entry to the
 * generic field effect, so no effect here has a class of its own.
 */
#include "effects/ColorToneEffects.h"

#include <iterator>

#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"

namespace {

constexpr uint8_t kTested = kFieldTested;

constexpr LFieldSpec kColorAdjustments[] = {
    {"brightness", LFieldKind::kNumber, 128, 0, -255, 255, kTested},
    {"contrast", LFieldKind::kNumber, 25, 0, -100, 100, kTested},
    {"gamma", LFieldKind::kNumber, 1, 1, 0.1, 5, kTested},
};
// Two-Tone's fields go without kTested, which the other three tables set on all of theirs, and its
// kSpecs entry carries kFieldClassAlwaysActive.
constexpr LFieldSpec kTwoTone[] = {
    {"ra", LFieldKind::kNumber, 0, 0, 0, 255},   {"ga", LFieldKind::kNumber, 0, 0, 0, 255},
    {"ba", LFieldKind::kNumber, 0, 0, 0, 255},   {"rb", LFieldKind::kNumber, 255, 0, 0, 255},
    {"gb", LFieldKind::kNumber, 255, 0, 0, 255}, {"bb", LFieldKind::kNumber, 255, 0, 0, 255},
};
constexpr LFieldSpec kTint[] = {
    {"red", LFieldKind::kNumber, 50, 0, 0, 255, kTested},
    {"green", LFieldKind::kNumber, 100, 0, 0, 255, kTested},
    {"blue", LFieldKind::kNumber, 255, 0, 0, 255, kTested},
    {"intensity", LFieldKind::kNumber, 50, 0, 0, 100, kTested},
};
constexpr LFieldSpec kNoiseReduction[] = {
    {"strength", LFieldKind::kNumber, 0.5, 0, 0, 1, kTested},
    {"smoothing", LFieldKind::kNumber, 0.5, 0, 0, 1, kTested},
};

constexpr LFieldClassSpec kSpecs[] = {
    FieldClassSpec(kEffectTypeColorAdjustments, kColorAdjustments),
    FieldClassSpec(kEffectTypeTwoTone, kTwoTone, kFieldClassAlwaysActive),
    FieldClassSpec(kEffectTypeTint, kTint),
    FieldClassSpec(kEffectTypeNoiseReduction, kNoiseReduction),
};

}  // namespace

LEffect* MakeColorToneEffect(int32_t typeId) {
  const LFieldClassSpec* spec = FindFieldClassSpec(kSpecs, static_cast<int32_t>(std::size(kSpecs)), typeId);
  return spec ? MakeFieldEffect<LEffect>(*spec) : nullptr;
}
