// The render nodes that change colours or opacity pixel by pixel: Negative,
// Sepia, Saturation, Temperature, Tint, Two-Tone, Fade In, Night Vision and
// Posterize, with Pixelate's blocks. Each reads BGRA32 frames and works on
// them in place at the frame's clip position.
#pragma once

#include <cstdint>

class LEffect;
class LFrameSourcePtr;
class LProgressSink;
struct LImageBuffer;

// The node of one of these effects over upstream; false for other effects.
bool BuildColourNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);

// Temperature's 3 x 3 weights w[from * 3 + to] (from and to: red, green,
// blue) for the rounded value e; all zero for e = 0.
void BuildTemperatureWeights(int32_t e, uint8_t weights[9]);

// Saturation's factor for the rounded value e (-100..100): 3^(e/100) above
// 0, 10^(e'/100) below, with e' pulled down steeply below -89.
double SaturationFactor(int32_t e);

// Each of B, G, R to four levels (0, 96, 160, 255 for step 64), alpha kept.
void PosterizePixel(int32_t step, int32_t halfStep, const uint8_t source[4], uint8_t destination[4]);
// PosterizePixel over a BGRA32 frame: 0 done, 1 cancelled, 2 unusable.
int32_t PosterizeImage(int32_t step, int32_t halfStep, LProgressSink& sink, LImageBuffer& image);

// Pixelate's block side for value v (percent of the shorter side), at least 1.
int32_t PixelateBlockSide(double v, int32_t width, int32_t height);

// Old-style grain: one draw per pixel of the state, n = 18 - (w mod 36) added
// to B, G, R with clamping.
void AddUniformNoise(LImageBuffer& frame);

// Green Screen's feather radius: trunc(min(width, height) x feather x 0.15).
int32_t GreenScreenFeatherRadius(int32_t width, int32_t height, double feather);
