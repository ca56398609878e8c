// Glow and Dream (bright parts lifted into a layer, blurred widely and added
// back; Dream greys the picture first and glows it at 0.6) and Directional
// Blur (the picture turned so the direction is horizontal, three box passes
// along the rows, turned back and cut to its size). BGRA32 frames; 0 done,
// 1 cancelled, 2 failed.
#pragma once

#include <cstdint>

class LEffect;
class LFrameSourcePtr;
class LProgressSink;
struct LImageBuffer;

int32_t GlowFrame(double strength, LProgressSink& sink, LImageBuffer& frame);

// The blur length in pixels and the margin the turned picture is padded by.
struct LDirectionalBlurGeometry {
  double length = 0;
  bool rotate = false;
  int32_t padX = 0, padY = 0;
};
LDirectionalBlurGeometry DirectionalBlurGeometryOf(double distance, double angle, int32_t width, int32_t height);
int32_t DirectionalBlurFrame(double distance, double angle, LProgressSink& sink, LImageBuffer& frame);
// Each output pixel the per-channel mean of the 2r - 1 source pixels around
// it that lie in the row; r <= 1 copies.
void BoxBlurRow(uint8_t* destination, const uint8_t* source, int32_t radius, int32_t count);

// The node of Glow, Dream or Directional Blur; false for other effects.
bool BuildGlowBlurNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);
