/*
 * Describes the transform effects as tables of fields and creates them from a type id.
 * MakeTransformEffect looks up the table row through SpecOf and builds a plain field effect, or a
 * class of its own where more than fields is needed: Rotation for its path modes, the axis
 * rotations for their axis index. The path routines pick the two keys around a position with
 * KeysAround, then shift copies of them by part of a circle before interpolating, so the stored
 * keys never change.
 */
#include "effects/TransformEffects.h"

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "effects/EffectTypes.h"

namespace {

constexpr uint8_t kTested = kFieldTested;
constexpr uint8_t kSplit = kFieldSplitCopied;
constexpr double kAngleLimit = 2147483647.0;

// The render node looks these fields up by key text, each angle together with its "path" partner,
// so a key renamed here must be renamed there too.
constexpr LFieldSpec kRotation[] = {
    {"x", LFieldKind::kNumber, 0, 0, 0, 360, kTested},
    {"y", LFieldKind::kNumber, 0, 0, 0, 360, kTested},
    {"z", LFieldKind::kNumber, 0, 0, 0, 360, kTested},
    {"xpath", LFieldKind::kInt, 0},
    {"ypath", LFieldKind::kInt, 0},
    {"zpath", LFieldKind::kInt, 0},
};
// One table serves all three axis rotations; only the type id tells them apart.
constexpr LFieldSpec kAxisRotation[] = {
    {"value", LFieldKind::kNumber, 0, 0, -kAngleLimit, kAngleLimit, kTested},
};
// LScaleFilter reads a number it cannot find as 0, so a renamed "x" or "y" would shrink the
// picture to nothing rather than report an error.
constexpr LFieldSpec kScale[] = {
    {"x", LFieldKind::kNumber, 1, 1, 0, 3},
    {"y", LFieldKind::kNumber, 1, 1, 0, 3},
    {"lockaspect", LFieldKind::kFlag, 1, 0, 0, 0, kSplit},
    {"originx", LFieldKind::kNumber, 0, 0, -100, 100},
    {"originy", LFieldKind::kNumber, 0, 0, -100, 100},
    {"offsetx", LFieldKind::kNumber, 0, 0, -100, 100},
    {"offsety", LFieldKind::kNumber, 0, 0, -100, 100},
};
constexpr LFieldSpec kPosition[] = {
    {"x", LFieldKind::kNumber, 0, 0, -100, 100},
    {"y", LFieldKind::kNumber, 0, 0, -100, 100},
    {"adaptAR", LFieldKind::kFlag, 0},
};
constexpr LFieldSpec kPlaceIn360[] = {
    {"h", LFieldKind::kNumber, 0, 1000, -180, 180, kTested},
    {"v", LFieldKind::kNumber, 0, 1000, -180, 180, kTested},
    {"s", LFieldKind::kNumber, 100, 100, 1, 2000, kTested},
};
constexpr LFieldSpec kWrap[] = {
    {"x", LFieldKind::kNumber, 0, 0, -100, 100, kTested},
    {"y", LFieldKind::kNumber, 0, 0, -100, 100, kTested},
    {"mirror", LFieldKind::kSwitch, 0},
};

constexpr uint32_t kPlaced = kFieldClassAlwaysActive | kFieldClassNoOwnSize;

// Each type id that reaches SpecOf needs a row here, because SpecOf dereferences the result of the
// search directly.
const LFieldClassSpec kSpecs[] = {
    FieldClassSpec(kEffectTypeRotation, kRotation),
    FieldClassSpec(kEffectTypeHorizontalRotation, kAxisRotation),
    FieldClassSpec(kEffectTypeVerticalRotation, kAxisRotation),
    FieldClassSpec(kEffectTypeSpinRotation, kAxisRotation),
    FieldClassSpec(kEffectTypeScale, kScale, kPlaced),
    FieldClassSpec(kEffectTypePosition, kPosition, kPlaced),
    FieldClassSpec(kEffectTypePlaceIn360, kPlaceIn360),
    FieldClassSpec(kEffectTypeWrap, kWrap),
};

const LFieldClassSpec& SpecOf(int32_t typeId) {
  return *FindFieldClassSpec(kSpecs, static_cast<int32_t>(std::size(kSpecs)), typeId);
}

// The keys around the position: previous (last at or before) and next
// (first at or after); false when the position lies outside the keys, with
// *value the nearer end key's value.
bool KeysAround(const LKeyframe* keys, double t, const LKeyframe** prev, const LKeyframe** next, double* value) {
  *prev = *next = nullptr;
  // Relies on the list being in ascending order of position. Exactly on a single key, prev and
  // next are the same key.
  for (const LKeyframe* k = keys; k; k = k->next) {
    if (k->position <= t) *prev = k;
    if (k->position >= t && !*next) *next = k;
  }
  // Before the first key. The list must not be empty here, which both callers check beforehand.
  if (!*prev) {
    *value = keys->value;
    return false;
  }
  if (!*next) {
    *value = (*prev)->value;
    return false;
  }
  return true;
}

}  // namespace

LEffect* MakeTransformEffect(int32_t typeId) {
  switch (typeId) {
    case kEffectTypeRotation:
      return CheckedNew<LRotationEffect>();
    case kEffectTypeHorizontalRotation:
    case kEffectTypeVerticalRotation:
    case kEffectTypeSpinRotation:
      return CheckedNew<LAxisRotationEffect>(typeId);
    case kEffectTypeScale:
    case kEffectTypePosition:
    case kEffectTypePlaceIn360:
    case kEffectTypeWrap:
      // These four need nothing beyond their fields, so the generic field effect is enough.
      return MakeFieldEffect<LEffect>(SpecOf(typeId));
    default:
      return nullptr;
  }
}

LRotationEffect::LRotationEffect() : LFieldEffect(SpecOf(kEffectTypeRotation)) {}

LAxisRotationEffect::LAxisRotationEffect(int32_t typeId)
    : LFieldEffect(SpecOf(typeId)), axis(typeId - kEffectTypeHorizontalRotation) {}

double LRotationEffect::AngleAt(const LEffectParam& angle, int32_t pathMode, double position) const {
  if (pathMode == 1) return ShortestPathValueAt(angle, position);
  if (pathMode == 2) return LongestPathValueAt(angle, position);
  return angle.ValueAt(position);
}

double LRotationEffect::ShortestPathValueAt(const LEffectParam& angle, double t) const {
  if (!HasKeyframes() || !angle.keys) return angle.value;
  const LKeyframe *prev, *next;
  double value;
  if (!KeysAround(angle.keys, t, &prev, &next, &value)) return value;
  // At most half a circle apart, the direct way is already the short one.
  if (std::fabs(next->value - prev->value) <= 180.0) return InterpolateKeyframes(prev, next, t);
  LKeyframe a = *prev, b = *next;
  // Moves the jump of the circle from 0 to 180 so that the two keys become neighbours. From 350 to
  // 10 the shifted values are 170 and 190; halfway gives 180, and taking the shift off again gives
  // 0.
  a.value = std::fmod(a.value + 180.0, 360.0);
  b.value = std::fmod(b.value + 180.0, 360.0);
  return InterpolateKeyframes(&a, &b, t) - 180.0;
}

double LRotationEffect::LongestPathValueAt(const LEffectParam& angle, double t) const {
  if (!HasKeyframes() || !angle.keys) return angle.value;
  const LKeyframe *prev, *next;
  double value;
  if (!KeysAround(angle.keys, t, &prev, &next, &value)) return value;
  // At least half a circle apart, the direct way is already the long one.
  if (std::fabs(next->value - prev->value) >= 180.0) return InterpolateKeyframes(prev, next, t);
  // Raising the smaller value by a full circle reverses the direction. From 10 to 50 the angle
  // runs from 370 down to 50, 320 degrees instead of 40, and passes 210 halfway.
  LKeyframe a = *prev, b = *next;
  (a.value < b.value ? a : b).value += 360.0;
  return InterpolateKeyframes(&a, &b, t);
}
