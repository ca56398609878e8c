// Color Balance, Color Boost, Liquid Resize, Local Focus, Vintage, Amber and
// Nocturnal: field effects (FieldEffect.h) whose settings are plain keyed
// parameters. Liquid Resize uses only its static values and sets the node's
// output size; Local Focus keeps a plain focus mode ahead of its numbers.
#pragma once

#include <cstdint>

#include "project/Effect.h"

// The effect of one of these types with its defaults; null otherwise.
LEffect* MakeColourFocusEffect(int32_t typeId);

// Liquid Resize's output side: max(1, trunc(percent x 0.01 x side)), at most
// 16384 (a damaged percent never asks for a huge frame).
int32_t LiquidResizeSide(int32_t side, double percent);

// Local Focus modes; any other stored mode reads as the circle.
inline constexpr int32_t kLocalFocusModes = 4;
