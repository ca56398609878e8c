/*
 * A single duration is compared, stored as text and read back, while the drawing is left to the
 * shared node builder.
 */
#include "effects/FadeInEffect.h"

#include "base/text/Format.h"
#include "base/formats/ParamMap.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTypes.h"
#include "effects/ParamText.h"

LFadeInEffect::LFadeInEffect() : LEffect(kEffectTypeFadeIn) {}

LFrameSourcePtr& LFadeInEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                 const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

bool LFadeInEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LFadeInEffect*>(&other);
  return o && o->typeId == typeId && o->durationMs == durationMs;
}

void LFadeInEffect::WriteParams(LStringA* out) const {
  out->Clear();
  AppendFormatStringA(out, "&fadeduration=%i", FormatArgs(durationMs).data());
  out->Terminate();
}

// Null reads like the empty text, so a text without the key sets the duration to 0, not to the
// 1000 ms a new effect starts with.
void LFadeInEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  durationMs = ReadParamInt32(map.Get("fadeduration", ""), 0);
}

// The position is not used: this effect keeps its whole duration, and a tail of another class is
// left alone.
void LFadeInEffect::SplitAt(LEffect* tail, double) {
  if (auto* t = dynamic_cast<LFadeInEffect*>(tail)) t->durationMs = 0;
}
