// LClearMaskEffect: ends a masked group of a chain. The effects after a
// mask effect apply only inside the mask until the next mask or a Clear
// Mask; the chain renderer reads that, so the effect itself has no
// parameters and passes frames and sound through.
#pragma once

#include "base/CheckedAlloc.h"
#include "effects/EffectTypes.h"
#include "project/Effect.h"

class LClearMaskEffect final : public LEffect {
 public:
  LClearMaskEffect() : LEffect(kEffectTypeClearMask) {}
  LEffect* Clone() const override { return CheckedNew<LClearMaskEffect>(*this); }
  bool Equals(const LEffect& other) const override { return other.typeId == typeId; }
  bool HasKeyframes() const override { return false; }
};
