// The render nodes that soften, trail or restructure detail: Motion Blur
// (an echo trail of earlier output), Radial Blur, Blur and Sharpen, Noise
// Reduction and Oil Painting, with Oil Painting's kernel.
#pragma once

#include <cstdint>

class LEffect;
class LFrameSourcePtr;
class LProgressSink;
struct LImageBuffer;

// The node of one of these effects over upstream; false for other effects.
bool BuildBlurDetailNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);

// Oil Painting's window radius for a value: truncated, kept to 3..21.
int32_t OilPaintingRadius(double value);

// Each pixel takes the mean colour of the most common intensity in its
// (2r + 1)-square window (ties: the lower intensity), alpha kept. BGRA32;
// 0 done, 1 cancelled, 2 unusable image.
int32_t OilPaintImage(int32_t radius, LProgressSink& sink, LImageBuffer& destination, const LImageBuffer& source);
