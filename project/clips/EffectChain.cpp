/*
 * Keeps a clip's effects and fade points as two linked lists that the chain owns and frees, and
 * answers questions about them. Copying clones both lists, while moving takes over the nodes and
 * leaves the source empty; both then share one routine for the scalar fields. Key times are merged
 * over the effect list, and comparison walks both lists in step, so order counts.
 */
#include "project/clips/EffectChain.h"

#include <cmath>

#include "project/clips/TimeMath.h"

bool IsNormalSpeed(double speed) { return std::fabs(speed - 1.0) <= kSpeedTolerance; }

LEffectChain::~LEffectChain() {
  FreeFadePoints(fadePoints);
  FreeEffectList(effects);
}

void LEffectChain::CopyFrom(const LEffectChain& other) {
  // Copying a chain onto itself would free the effects before they could be cloned.
  if (&other == this) return;
  FreeEffectList(effects);
  AppendEffectClones(effects, other.effects);
  CopyFadePoints(fadePoints, other.fadePoints);
  CopyScalarsFrom(other);
}

void LEffectChain::MoveFrom(LEffectChain& other) {
  if (&other == this) return;
  FreeEffectList(effects);
  FreeFadePoints(fadePoints);
  effects = other.effects;
  fadePoints = other.fadePoints;
  // The nodes now belong to this chain; if other kept its pointers, both destructors would free
  // the same lists.
  other.effects = nullptr;
  other.fadePoints = nullptr;
  CopyScalarsFrom(other);
}

void LEffectChain::CopyScalarsFrom(const LEffectChain& other) {
  speed = other.speed;
  audioPitchChange = other.audioPitchChange;
  mute = other.mute;
  leftGain = other.leftGain;
  rightGain = other.rightGain;
}

void LEffectChain::AppendEffect(LEffect* effect) {
  if (!effect) return;
  // Cuts the link the effect may still carry, so that exactly one node is added and the list ends
  // there.
  effect->next = nullptr;
  *EffectListEnd(effects) = effect;
}

bool LEffectChain::HasActiveEffect() const {
  for (const LEffect* e = effects; e; e = e->next)
    if (e->IsActive()) return true;
  return false;
}

bool LEffectChain::IsActive() const { return !IsNormalSpeed(speed) || HasActiveEffect(); }

bool LEffectChain::HasKeyframedEffect() const {
  for (const LEffect* e = effects; e; e = e->next)
    if (e->HasKeyframes()) return true;
  return false;
}

bool LEffectChain::GetKeyframeRange(double* start, double* end) const {
  bool found = false;
  for (const LEffect* e = effects; e; e = e->next) {
    // Nothing can widen a range that already spans the whole clip.
    if (std::fabs(*start) <= kSpeedTolerance && std::fabs(*end - 1.0) <= kSpeedTolerance) return true;
    double a = 0.0, b = 0.0;
    if (!e->HasKeyframes() || !e->IsActive() || !e->GetKeyTimeRange(&a, &b)) continue;
    // The first range replaces the caller's values instead of merging with them, as a starting 0,
    // 0 would otherwise hold the start at 0. Ranges 0.2 to 0.5 and 0.4 to 0.9 give 0.2 to 0.9.
    if (!found) {
      *start = a;
      *end = b;
      found = true;
    } else {
      if (a < *start) *start = a;
      if (b > *end) *end = b;
    }
  }
  return found;
}

int64_t LEffectChain::ToSourceTime(int64_t time, int64_t length) const {
  // The sign of the speed is dropped: 1000 at speed -2 gives 2000, so callers must handle the
  // direction themselves.
  return TruncToInt64(static_cast<double>(time) * std::fabs(speed));
}

bool LEffectChain::Equals(const LEffectChain& other) const {
  if (leftGain != other.leftGain || rightGain != other.rightGain || mute != other.mute) return false;
  if (std::fabs(speed - other.speed) > kSpeedTolerance || audioPitchChange != other.audioPitchChange) return false;
  if ((effects == nullptr) != (other.effects == nullptr)) return false;
  if ((fadePoints == nullptr) != (other.fadePoints == nullptr)) return false;
  const LFadePoint* p = fadePoints;
  const LFadePoint* q = other.fadePoints;
  for (; p && q; p = p->next, q = q->next)
    if (p->fadeType != q->fadeType || p->position != q->position ||
        std::fabs(p->volume - q->volume) > kSpeedTolerance)
      return false;
  // A point left over on either side means that the lists differ in length.
  if (p || q) return false;
  const LEffect* e = effects;
  const LEffect* f = other.effects;
  for (; e && f; e = e->next, f = f->next)
    if (!e->Equals(*f)) return false;
  return !e && !f;
}
