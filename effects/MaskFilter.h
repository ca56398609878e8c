// LMaskFilter: the node that applies the effects following a mask effect
// inside that mask, and the hook through which the mask subsystem (above
// this folder) makes the nodes of its mask effects. Until one is
// registered, or when it declines, a mask node passes frames through.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LEffect;

class LMaskFilter : public LFrameFilter {
 public:
  // Keeps its own copy of the mask effect, so the node needs nothing else
  // alive.
  LMaskFilter(const LFrameSourcePtr& upstream, const LEffect& mask);
  ~LMaskFilter() override;

  // Takes a copy of the effect to render inside the mask; mask effects and
  // Clear Mask are ignored. False when the copy could not be made.
  bool AddEffect(const LEffect& effect);

  const LEffect* Mask() const { return mask_; }
  const LEffect* Effects() const { return effects_; }

 private:
  LEffect* mask_ = nullptr;
  LEffect* effects_ = nullptr;  // owned list, in chain order
};

// Makes the mask node of a mask effect over upstream; null to decline.
using LMaskFilterMaker = LMaskFilter* (*)(const LFrameSourcePtr& upstream, const LEffect& mask);

// Registers the maker (null removes it).
void SetMaskFilterMaker(LMaskFilterMaker maker);

// The registered maker's node, else a pass-through mask node; null only when
// memory runs out (reported).
LMaskFilter* CreateMaskFilter(const LFrameSourcePtr& upstream, const LEffect& mask);

// Polygon Mask (48) and the circular, rectangular, gradient and image masks
// (110 to 113).
bool IsMaskEffectType(int32_t typeId);
