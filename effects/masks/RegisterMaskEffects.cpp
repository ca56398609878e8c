/*
 * Connects the mask effects to two start-up lookups: ids 48 and 110 to 113 get a factory for
 * default effects, and a second hook turns an existing mask effect into its render node.
 */
#include "effects/masks/RegisterMaskEffects.h"

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectClassTable.h"
#include "effects/masks/GradientMask.h"
#include "effects/masks/ImageMask.h"
#include "effects/masks/PolygonMask.h"
#include "effects/masks/ShapeMasks.h"

namespace {

LEffect* MakeMaskEffect(int32_t typeId) {
  switch (typeId) {
    case 48: return CheckedNew<LPolygonMaskEffect>();
    case 110: return CheckedNew<LCircularMaskEffect>();
    case 111: return CheckedNew<LRectangularMaskEffect>();
    case 112: return CheckedNew<LGradientMaskEffect>();
    case 113: return CheckedNew<LImageMaskEffect>();
    default: return nullptr;
  }
}

LMaskFilter* MakeMaskNode(const LFrameSourcePtr& upstream, const LEffect& mask) {
  const auto* effect = dynamic_cast<const LMaskEffect*>(&mask);
  // An effect that is not a mask fails the cast and yields null.
  return effect ? effect->CreateMaskNode(upstream) : nullptr;
}

}  // namespace

void RegisterMaskEffects() {
  RegisterEffectClass(48, 48, MakeMaskEffect);
  RegisterEffectClass(110, 113, MakeMaskEffect);
  SetMaskFilterMaker(MakeMaskNode);
}
