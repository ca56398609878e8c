// Fisheye and Fisheye Removal (one class, different defaults), Directional
// Blur, Spotlight and View in 360 (itself its "enabled" switch; its two
// angles never count toward being active). Field effects (FieldEffect.h),
// put in the class table at start-up by RegisterEffectRenderClasses
// (EffectRenderers.h).
#pragma once

#include <cstdint>

#include "project/Effect.h"

// The effect of one of these types with its defaults; null otherwise.
LEffect* MakeLensLightEffect(int32_t typeId);
