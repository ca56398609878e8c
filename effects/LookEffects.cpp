/*
 * Holds the field tables of six frame effects and builds an effect from the table that matches a
 * type id. A row gives key, kind, starting value, neutral value, range and flags; MakeFieldEffect
 * turns the rows into a working effect, so no class is written here.
 */
#include "effects/LookEffects.h"

#include <iterator>

#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"

namespace {

constexpr uint8_t kTested = kFieldTested;
// Integer choices carry this flag in place of kTested, so they have no part in deciding whether
// the effect is active.
constexpr uint8_t kStyle = kFieldSplitCopied;

constexpr LFieldSpec kVignette[] = {
    {"w", LFieldKind::kNumber, 0.2, 0, 0, 0.5, kTested}, {"s", LFieldKind::kNumber, 0.5, 0, 0, 3, kTested},
    {"r", LFieldKind::kNumber, 0, 0, 0, 255, kTested},   {"g", LFieldKind::kNumber, 0, 0, 0, 255, kTested},
    {"b", LFieldKind::kNumber, 0, 0, 0, 255, kTested},
};
constexpr LFieldSpec kBorder[] = {
    {"w", LFieldKind::kNumber, 0.1, 0, 0, 0.2, kTested}, {"r", LFieldKind::kNumber, 50, 0, 0, 255, kTested},
    {"g", LFieldKind::kNumber, 100, 0, 0, 255, kTested}, {"b", LFieldKind::kNumber, 255, 0, 0, 255, kTested},
    {"s", LFieldKind::kInt, 1, 0, 0, 0, kStyle, 0},
};
// The neutral 0 of "c" is below its range 1..100, so no count in range is neutral; "p" starts at
// its neutral 0.
constexpr LFieldSpec kTiles[] = {
    {"c", LFieldKind::kNumber, 20, 0, 1, 100, kTested},
    {"p", LFieldKind::kNumber, 0, 0, 0, 0.5, kTested},
    {"s", LFieldKind::kInt, 0, 0, 0, 0, kStyle},
};
constexpr LFieldSpec kCartoon[] = {
    {"cc", LFieldKind::kNumber, 11, 0, 1, 64, kTested},
    {"et", LFieldKind::kNumber, 58, 0, 1, 256, kTested},
    {"br", LFieldKind::kNumber, 5, 0, 0, 8, kTested},
};
constexpr LFieldSpec kMirror[] = {
    {"enabled", LFieldKind::kSwitch, 1, 0, 0, 0, kTested},
    {"mirrordirection", LFieldKind::kInt, 0, 0, 0, 0, kStyle},  // 0..3
};
// The distance starts at its neutral 0, while angle, opacity and blurriness start away from
// theirs.
constexpr LFieldSpec kShadow[] = {
    {"angle", LFieldKind::kNumber, 45, 0, 0, 360, kTested},    {"r", LFieldKind::kNumber, 0, 0, 0, 255, kTested},
    {"g", LFieldKind::kNumber, 0, 0, 0, 255, kTested},         {"b", LFieldKind::kNumber, 0, 0, 0, 255, kTested},
    {"opacity", LFieldKind::kNumber, 0.5, 0, 0, 1, kTested},   {"distance", LFieldKind::kNumber, 0, 0, 0, 1, kTested},
    {"blurriness", LFieldKind::kNumber, 10, 0, 0, 100, kTested},
};

// A table needs its row here to be found; without one MakeLookEffect returns null for the type.
constexpr LFieldClassSpec kSpecs[] = {
    FieldClassSpec(kEffectTypeVignette, kVignette), FieldClassSpec(kEffectTypeBorder, kBorder), FieldClassSpec(kEffectTypeTiles, kTiles),
    FieldClassSpec(kEffectTypeCartoon, kCartoon),   FieldClassSpec(kEffectTypeMirror, kMirror), FieldClassSpec(kEffectTypeShadow, kShadow),
};

}  // namespace

LEffect* MakeLookEffect(int32_t typeId) {
  const LFieldClassSpec* spec = FindFieldClassSpec(kSpecs, static_cast<int32_t>(std::size(kSpecs)), typeId);
  return spec ? MakeFieldEffect<LEffect>(*spec) : nullptr;
}
