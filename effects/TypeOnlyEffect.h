// LTypeOnlyEffect: an effect that is its type alone, with no parameters:
// Clear Mask (400), AM Radio (1017) and Telephone (1024). Clear Mask ends a
// masked group of a chain (the effects after a mask effect apply only inside
// the mask until the next mask or a Clear Mask), which the chain renderer
// reads; its frames pass through. The two audio types build their sound
// node through the node factory.
#pragma once

#include <cstdint>

#include "project/Effect.h"

class LTypeOnlyEffect final : public LEffect {
 public:
  explicit LTypeOnlyEffect(int32_t typeId) : LEffect(typeId) {}
  LEffect* Clone() const override;
  // Equal to any effect of the same type.
  bool Equals(const LEffect& other) const override { return other.typeId == typeId; }
  bool HasKeyframes() const override { return false; }
  LAudioSourceRef& CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, int64_t startMs,
                                   int64_t endMs) const override;
};
