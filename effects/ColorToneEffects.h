// The colour and tone effects of keyed numbers only: Color Adjustments,
// Two-Tone, Tint and Noise Reduction. All are field effects (FieldEffect.h).
#pragma once

#include <cstdint>

#include "project/Effect.h"

// The effect of a colour and tone type with its defaults; null for other
// types or when memory runs out.
LEffect* MakeColorToneEffect(int32_t typeId);
