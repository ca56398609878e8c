// Where a frame goes in a window: as large as fits with its shape kept,
// centred, the rest left to the black bars.
#pragma once

#include <cstdint>

#include "platform/Window.h"

// Leaves out untouched when any size is 0 or less; a frame of the client's
// size fills it. Integer divisions throughout (products in 64 bits).
void FitFrameRect(LRect* out, int32_t clientWidth, int32_t clientHeight, int32_t frameWidth, int32_t frameHeight);
