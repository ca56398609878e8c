/*
 * Keeps the settings of the number effects in one table and implements the effect classes that
 * rely on it. LNumberEffect looks its type up there when it is constructed and again when asked
 * whether it is active. Switch and number effects hand themselves to the shared node factory for
 * rendering, while Pan leaves that path and builds an audio node.
 */
#include "effects/OneParamEffects.h"


#include "effects/EffectNodes.h"

namespace {

// The neutral value may lie outside the range: Oil Painting and Motion Blur have neutral 0 but
// minimums of 3 and 40.
constexpr LNumberEffectSettings kNumberEffects[] = {
    // id, default, neutral, minimum, maximum, always active
    {kEffectTypeSepia, 100, 0, 0, 100, true},
    {kEffectTypeOilPainting, 3, 0, 3, 21, true},
    {kEffectTypePixelate, 5, 0, 0, 100, false},
    {kEffectTypeSaturation, 25, 0, -100, 100, false},
    {kEffectTypeHue, 90, 0, 0, 360, false},
    {kEffectTypeTemperature, 64, 0, -128, 128, false},
    {kEffectTypeTransparency, 50, 100, 0, 100, false},
    {kEffectTypeExposure, 0.25, 0, -1, 1, false},
    {kEffectTypeMotionBlur, 300, 0, 40, 800, false},
    {kEffectTypeDiffuse, 5, 0, 0, 200, false},
    {kEffectTypeGlow, 20, 0, 0, 100, false},
    {kEffectTypeBlur, 12.5, 0, 0, 50, false},
    {kEffectTypeSharpen, 12.5, 0, 0, 50, false},
    {kEffectTypeSunglow, 1, 0, 0, 1, false},
    {kEffectTypeElectric, 0.65, 0, 0, 1, false},
    {kEffectTypeRedwood, 1, 0, 0, 1, false},
    {kEffectTypeAqua, 0.5, 0, 0, 1, false},
    {kEffectTypeOrchidLight, 1, 0, 0, 1, false},
    {kEffectTypePan, 0, 0, -100, 100, false},
};

// Gives the constructor a reference it can read without a null check; an unknown type gets zeros
// throughout. The fallback is static, so the reference stays valid after the return.
const LNumberEffectSettings& SettingsOf(int32_t typeId) {
  static constexpr LNumberEffectSettings kNone{0, 0, 0, 0, 0, false};
  const LNumberEffectSettings* found = FindNumberEffectSettings(typeId);
  return found ? *found : kNone;
}

}  // namespace

const LNumberEffectSettings* FindNumberEffectSettings(int32_t typeId) {
  for (const LNumberEffectSettings& s : kNumberEffects)
    if (s.typeId == typeId) return &s;
  return nullptr;
}

LFrameSourcePtr& LSwitchEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                 const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

// The range is a fraction of the clip and goes with HasKeyframes, which is always true for this
// class.
bool LHueCycleEffect::GetKeyTimeRange(double* first, double* last) const {
  *first = 0.0;
  *last = 1.0;
  return true;
}

// The base takes the neutral value before the default, the reverse of the table's columns:
// Transparency passes 100, then 50.
LNumberEffect::LNumberEffect(int32_t typeId)
    : LEffectParam(typeId, SettingsOf(typeId).neutral, SettingsOf(typeId).defaultValue, SettingsOf(typeId).minimum,
                   SettingsOf(typeId).maximum) {}

// The flag wins over the value, so Sepia stays active even at its neutral 0.
bool LNumberEffect::IsActive() const { return SettingsOf(typeId).alwaysActive || LEffectParam::IsActive(); }

LFrameSourcePtr& LNumberEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                 const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

// Calls LEffect's version directly, bypassing the LNumberEffect override that would ask the render
// node factory.
LFrameSourcePtr& LPanEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                              const LImageFormat& target) const {
  return LEffect::CreateRenderNode(out, upstream, target);
}

LAudioSourceRef& LPanEffect::CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, int64_t startMs,
                                             int64_t endMs) const {
  return BuildEffectAudioNode(out, upstream, *this, startMs, endMs);
}
