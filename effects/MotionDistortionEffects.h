// The effects that move or bend the picture, most of them over time even
// without keys: Waves, Ripple and Raindrops (each is itself its "enabled"
// switch), Shake and Flip. All are field effects (FieldEffect.h).
#pragma once

#include <cstdint>

#include "project/Effect.h"

// The effect of a motion or distortion type with its defaults; null for
// other types or when memory runs out.
LEffect* MakeMotionDistortionEffect(int32_t typeId);
