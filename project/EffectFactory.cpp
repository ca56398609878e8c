/*
 * Relays effect requests to one registered factory held in an atomic pointer. Each call loads it
 * once, so the test and the use see the same factory, and registering another deletes nothing.
 */
#include "project/EffectFactory.h"

#include <atomic>

namespace {
std::atomic<LEffectFactory*> registered{nullptr};
}

void SetEffectFactory(LEffectFactory* factory) { registered.store(factory); }

LEffect* CreateEffect(int32_t typeId) {
  LEffectFactory* f = registered.load();
  // Null can mean no factory, an unknown type or no memory; callers cannot tell which.
  return f ? f->CreateEffect(typeId) : nullptr;
}

void ConvertLegacyBlur(LEffect* blur, const char* params) {
  // A null effect is skipped, while null params reach the factory as an empty string.
  if (LEffectFactory* f = registered.load(); f && blur) f->ConvertLegacyBlur(blur, params ? params : "");
}

void ConvertLegacySharpen(LEffect* sharpen, const char* params) {
  if (LEffectFactory* f = registered.load(); f && sharpen) f->ConvertLegacySharpen(sharpen, params ? params : "");
}

double GetSpeedRampPercent(const LEffect& speedRamp) {
  LEffectFactory* f = registered.load();
  return f ? f->GetSpeedRampPercent(speedRamp) : 100.0;
}

void SetEffectAspectRatio(LEffect* effect, int32_t numerator, int32_t denominator) {
  if (LEffectFactory* f = registered.load(); f && effect) f->SetAspectRatio(effect, numerator, denominator);
}

void SetEffectRotation(LEffect* effect, int32_t degrees, bool flipHorizontal, bool flipVertical) {
  if (LEffectFactory* f = registered.load(); f && effect) f->SetRotation(effect, degrees, flipHorizontal, flipVertical);
}
