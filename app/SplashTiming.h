// The splash window's animated highlight: the opacity of each of its four
// chevrons over the time since the window was attached.
#pragma once

#include <cstdint>

// A level from 0 to 255 at elapsed milliseconds t for a fade from start to
// end: 0 before start; without cycling it rises to 255 at end and stays;
// cycling, the time after start repeats every 800 ms, rising over end − start
// and falling over as long again, then 0 until the cycle restarts.
int32_t SplashFadeLevel(int64_t t, int32_t start, int32_t end, bool cyclic);

// The four chevrons' levels, left to right: fades of 500 ms one after the
// other once, or in the short-glow variant 300 ms fades 100 ms apart, cycling.
void SplashGlowLevels(int64_t t, bool shortGlow, int32_t levels[4]);
