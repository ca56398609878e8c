// Censor (itself its "enabled" switch: hides a keyed rectangle or ellipse by
// darkening, pixelating or blurring it) and the one-number Circular and
// Radial Blur. All are field effects (FieldEffect.h).
#pragma once

#include <cstdint>

#include "project/Effect.h"

// The effect of a censor or radial blur type with its defaults; null for
// other types or when memory runs out.
LEffect* MakeCensorBlurEffect(int32_t typeId);
