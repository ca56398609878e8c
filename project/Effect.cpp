#include "project/Effect.h"

LEffect::LEffect(int32_t type) : typeId(type) { SetPresetName(u"Default Preset"); }

LEffect::LEffect(const LEffect& other) : typeId(other.typeId) { SetPresetName(other.presetName); }

void LEffect::SetPresetName(const char16_t* name) { CopyMaxPathW(presetName, name ? name : u""); }

LEffect* CloneEffect(const LEffect& effect) { return effect.Clone(); }

void FreeEffectList(LEffect*& head) {
  while (LEffect* effect = head) {
    head = effect->next;
    delete effect;
  }
}

LEffect** EffectListEnd(LEffect*& head) {
  LEffect** link = &head;
  while (*link) link = &(*link)->next;
  return link;
}

void AppendEffectClones(LEffect*& target, const LEffect* source) {
  LEffect** link = EffectListEnd(target);
  for (const LEffect* effect = source; effect; effect = effect->next) {
    LEffect* copy = CloneEffect(*effect);
    if (!copy) continue;
    copy->next = nullptr;
    *link = copy;
    link = &copy->next;
  }
}
