// The pixel kernels of the fade transitions: a frame faded toward a colour
// or white, and one frame composited over another with an opacity.
// Results: 0 done, 2 when the buffers differ in format or size or the
// amount is outside 0..1 (or not a number).
#pragma once

#include <cstdint>

struct LImageBuffer;

// BGRA32: every channel (alpha included) = trunc(source x (1 - amount) +
// colour x amount); colour is the pixel word 0xAARRGGBB.
int FadeToColor(LImageBuffer& out, const LImageBuffer& source, float amount, uint32_t colour);
// BGR24: the same for blue, green and red; the colour's alpha is not used.
int FadeToColor24(LImageBuffer& out, const LImageBuffer& source, float amount, uint32_t colour);
int FadeToWhite(LImageBuffer& out, const LImageBuffer& source, float amount);
int FadeToWhite24(LImageBuffer& out, const LImageBuffer& source, float amount);

// BGRA32: top over bottom, top's alpha scaled by the opacity (0..1);
// false when formats or sizes do not fit.
bool CompositeOver(LImageBuffer& out, const LImageBuffer& top, const LImageBuffer& bottom, float opacity);
// BGR24: out = top x opacity + bottom x (1 - opacity), weights in 8 bits.
bool CompositeOver24(LImageBuffer& out, const LImageBuffer& top, const LImageBuffer& bottom, float opacity);
