#include "effects/EffectSplit.h"

#include <cfloat>
#include <utility>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectParam.h"
#include "project/Effect.h"

LEffect* SplitEffect(LEffect* effect, double position) {
  if (!effect) return nullptr;
  LEffect* tail = CloneEffect(*effect);
  if (!tail) tail = MakeEffect(effect->typeId);
  if (!tail) return nullptr;
  effect->SplitKeyframes(tail, position);
  return tail;
}

namespace {

// The amount the part keeps of a combined value.
double PartOf(double amount, bool sharpen) {
  if (sharpen) return amount < 0.0 ? -amount : 0.0;
  return amount > 0.0 ? amount : 0.0;
}

void ReadRetiredPart(LEffect* effect, const char* text, bool sharpen) {
  auto* param = dynamic_cast<LEffectParam*>(effect);
  if (!param) return;
  // The combined amount is read without the part's range, which would cut
  // off the sign that says which part it belongs to.
  LEffectParam combined(param->typeId, param->neutral, param->value, -DBL_MAX, DBL_MAX);
  combined.ReadParams(text);

  for (LKeyframe* k = combined.keys; k && k->next; k = k->next) {
    LKeyframe* n = k->next;
    if (!((k->value < 0.0 && n->value > 0.0) || (k->value > 0.0 && n->value < 0.0))) continue;
    LKeyframe* zero = CheckedNew<LKeyframe>();
    if (!zero) continue;
    zero->position = k->position + (-k->value / (n->value - k->value)) * (n->position - k->position);
    zero->next = n;
    k->next = zero;
    k = zero;
  }
  for (LKeyframe* k = combined.keys; k; k = k->next) {
    k->in = {};
    k->out = {};
    k->value = PartOf(k->value, sharpen);
  }

  param->value = PartOf(combined.value, sharpen);
  param->userData = combined.userData;
  std::swap(param->keys, combined.keys);
  // Back into the part's own range, as its reader would leave it.
  auto clamp = [param](double v) { return v < param->minimum ? param->minimum : v > param->maximum ? param->maximum : v; };
  param->value = clamp(param->value);
  for (LKeyframe* k = param->keys; k; k = k->next) k->value = clamp(k->value);
}

}  // namespace

void ReadRetiredBlurPart(LEffect* effect, const char* text) { ReadRetiredPart(effect, text, false); }

void ReadRetiredSharpenPart(LEffect* effect, const char* text) { ReadRetiredPart(effect, text, true); }
