// The effects that give the whole frame a look: Vignette, Border, Tiles,
// Cartoon, Mirror and Shadow. All are field effects (FieldEffect.h).
#pragma once

#include <cstdint>

#include "project/Effect.h"

// The effect of a frame look type with its defaults; null for other types
// or when memory runs out.
LEffect* MakeLookEffect(int32_t typeId);
