/*
 * Gives effects their default behaviour and handles chains of them. Sources pass through
 * unchanged, and most keyframe operations fan out to the parameters, which are LEffect objects too
 * and do the work in their overrides. Splitting and the key range use their own loops, because
 * they need two parameters at a time or must go past a missing one. Appending works on links
 * rather than nodes, so an empty chain needs no special case.
 */
#include "project/Effect.h"

#include "base/media/AudioSource.h"
#include "frame/FrameSource.h"

LEffect::LEffect(int32_t type) : typeId(type) { SetPresetName(u"Default Preset"); }

// The next link is not copied and stays null, so the copy never points into the source's chain.
LEffect::LEffect(const LEffect& other) : typeId(other.typeId), flags(other.flags) {
  SetPresetName(other.presetName);
}

int32_t LEffect::SetPresetName(const char16_t* name) {
  CopyMaxPathW(presetName, name ? name : u"");
  return static_cast<int32_t>(StrLenW(presetName));
}

LFrameSourcePtr& LEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                           const LImageFormat& target) const {
  out.Assign(upstream);
  return out;
}

LAudioSourceRef& LEffect::CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, int64_t,
                                         int64_t) const {
  out = upstream ? upstream : LAudioSourceRef(GetSilentAudioSource());
  return out;
}

int32_t LEffect::RunFeature(int32_t* result) {
  if (result) *result = 2;
  return 2;
}

void LEffect::WriteParams(LStringA* out) const {
  out->Clear();
  out->Terminate();
}

// The fan-out: the operation goes to each parameter in order and stops at the
// first missing one.
template <typename Op>
static bool ForEachParam(LEffect* effect, Op op) {
  // An op returns true to end the walk, as when a key was found; the lambdas of void operations
  // return false through the comma, so they go on to the next parameter.
  for (int32_t i = 0; i < effect->GetParamCount(); ++i) {
    LEffect* param = effect->GetParam(i);
    if (!param) break;
    if (op(param)) return true;
  }
  return false;
}

void LEffect::ClearKeyframes() {
  ForEachParam(this, [](LEffect* p) { return p->ClearKeyframes(), false; });
}

bool LEffect::RemoveKeyframe(const void* key) {
  return ForEachParam(this, [key](LEffect* p) { return p->RemoveKeyframe(key); });
}

bool LEffect::MoveKeyframe(const void* key, double position) {
  return ForEachParam(this, [key, position](LEffect* p) { return p->MoveKeyframe(key, position); });
}

void LEffect::ReverseKeyframes() {
  ForEachParam(this, [](LEffect* p) { return p->ReverseKeyframes(), false; });
}

void LEffect::TrimKeyframes(double position, bool keepBefore) {
  ForEachParam(this, [=](LEffect* p) { return p->TrimKeyframes(position, keepBefore), false; });
}

void LEffect::ShiftKeyframes(double delta) {
  ForEachParam(this, [delta](LEffect* p) { return p->ShiftKeyframes(delta), false; });
}

void LEffect::ScaleKeyframes(double factor) {
  ForEachParam(this, [factor](LEffect* p) { return p->ScaleKeyframes(factor), false; });
}

bool LEffect::GetKeyTimeRange(double* first, double* last) const {
  bool found = false;
  for (int32_t i = 0; i < GetParamCount(); ++i) {
    const LEffect* param = GetParam(i);
    // An object that answers itself as its parameter is skipped, or this call would recurse
    // without end.
    if (!param || param == this || !param->HasKeyframes() || !param->IsActive()) continue;
    double a = 0.0, b = 0.0;
    if (!param->GetKeyTimeRange(&a, &b)) continue;
    // The first range found is taken whole, so the outputs need no starting values; ranges 0.2 to
    // 0.5 and 0.1 to 0.4 give 0.1 and 0.5.
    if (!found || a < *first) *first = a;
    if (!found || b > *last) *last = b;
    found = true;
  }
  return found;
}

void LEffect::SplitKeyframes(LEffect* other, double position) {
  if (!other || !HasKeyframes()) return;
  int32_t count = GetParamCount();
  // Every pair is checked before anything changes, so a missing parameter leaves both effects as
  // they were rather than half split.
  for (int32_t i = 0; i < count; ++i) {
    if (!GetParam(i) || !other->GetParam(i)) return;
  }
  other->flags = flags;
  SplitAt(other, position);
  for (int32_t i = 0; i < count; ++i) {
    LEffect* head = GetParam(i);
    LEffect* tail = other->GetParam(i);
    head->SplitKeyframesAt(tail, position);
    tail->flags = head->flags;
    tail->SetUserData(head->GetUserData());
  }
}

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
  // source must not be target's own chain: the copies would lengthen it ahead of the walk, which
  // would never end.
  for (const LEffect* effect = source; effect; effect = effect->next) {
    LEffect* copy = CloneEffect(*effect);
    if (!copy) continue;
    copy->next = nullptr;
    *link = copy;
    // Moves on only after a successful clone, so a failed one leaves no gap in the chain.
    link = &copy->next;
  }
}
