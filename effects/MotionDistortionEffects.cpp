/*
 * Describes five effects as constant field tables and builds effect objects from them. Each table
 * is joined with its type id and class flags into a class spec, and the factory at the end picks a
 * spec by type id and passes it to MakeFieldEffect. The tables and specs are compile-time
 * constants shared by the effects built from them, so a change to a row affects every effect of
 * that type.
 */
#include "effects/MotionDistortionEffects.h"

#include <iterator>

#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"

namespace {

constexpr LFieldSpec kWaves[] = {
    {"enabled", LFieldKind::kSwitch, 1, 0, 0, 0, kFieldTested},
    {"horizontalwavecount", LFieldKind::kNumber, 1, 0, 1, 10},
    {"horizontalwaveamplitude", LFieldKind::kNumber, 0, 0, 0, 20},
    {"verticalwavecount", LFieldKind::kNumber, 1, 0, 1, 10},
    {"verticalwaveamplitude", LFieldKind::kNumber, 15, 0, 0, 20},
    {"speed", LFieldKind::kNumber, 1, 0, -5, 5},
};
constexpr LFieldSpec kRipple[] = {
    {"enabled", LFieldKind::kSwitch, 1, 0, 0, 0, kFieldTested},
    {"intensity", LFieldKind::kNumber, 50, 0, 0, 100},
};
constexpr LFieldSpec kRaindrops[] = {
    {"enabled", LFieldKind::kSwitch, 1, 0, 0, 0, kFieldTested},
    {"dropspersec", LFieldKind::kNumber, 20, 10, 10, 100},
};
constexpr LFieldSpec kShake[] = {
    {"magnitudex", LFieldKind::kNumber, 10, 0, 0, 100},
    {"magnitudey", LFieldKind::kNumber, 10, 0, 0, 100},
    {"magnituderotate", LFieldKind::kNumber, 0, 10, 0, 100},
    {"frequency", LFieldKind::kNumber, 10, 0, 1, 100},
    {"fillborders", LFieldKind::kSwitch, 1},
};
constexpr LFieldSpec kFlip[] = {
    {"horzflip", LFieldKind::kSwitch, 0},
    {"vertflip", LFieldKind::kSwitch, 0},
};

// These change the picture from frame to frame whatever their keys.
constexpr uint32_t kMoving = kFieldClassAlwaysKeyed | kFieldClassWholeClip;

constexpr LFieldClassSpec kWavesSpec = FieldClassSpec(kEffectTypeWaves, kWaves, kMoving);
constexpr LFieldClassSpec kRippleSpec = FieldClassSpec(kEffectTypeRipple, kRipple, kMoving);
constexpr LFieldClassSpec kRaindropsSpec = FieldClassSpec(kEffectTypeRaindrops, kRaindrops, kMoving);
// Shake has no "enabled" field to test, so it carries the always-active flag besides the moving
// ones.
constexpr LFieldClassSpec kShakeSpec = FieldClassSpec(kEffectTypeShake, kShake, kMoving | kFieldClassAlwaysActive);
// Flip is the one spec here without kMoving: a fixed mirroring does not change the picture from
// frame to frame.
constexpr LFieldClassSpec kFlipSpec =
    FieldClassSpec(kEffectTypeFlip, kFlip, kFieldClassAlwaysActive | kFieldClassSplitSwitches);

}  // namespace

LEffect* MakeMotionDistortionEffect(int32_t typeId) {
  switch (typeId) {
    // The template argument has to suit the table: the three types with a tested "enabled" field
    // are built on the switch parameter class, Shake and Flip on plain LEffect.
    case kEffectTypeWaves: return MakeFieldEffect<LEffectSwitchParam>(kWavesSpec);
    case kEffectTypeRipple: return MakeFieldEffect<LEffectSwitchParam>(kRippleSpec);
    case kEffectTypeRaindrops: return MakeFieldEffect<LEffectSwitchParam>(kRaindropsSpec);
    case kEffectTypeShake: return MakeFieldEffect<LEffect>(kShakeSpec);
    case kEffectTypeFlip: return MakeFieldEffect<LEffect>(kFlipSpec);
    default: return nullptr;
  }
}
