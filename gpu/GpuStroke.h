// A wide poly-line of coloured points drawn over a BGRA32 image on the GPU,
// each covered pixel blended (straight alpha) against the image as it was,
// so overlapping parts of one stroke do not blend twice.
#pragma once

#include <cstdint>

struct LImageBuffer;

// x, y in target pixels (right, down), width in pixels, colour 0xAARRGGBB.
struct LStrokePoint {
  float x, y;
  float width;
  uint32_t colour;
};

// Fewer than two points succeed without drawing; null points fail.
bool DrawStrokeGpu(LImageBuffer& image, const LStrokePoint* points, int32_t count);
// The variant callers take on feature level 9_1 devices; our devices draw
// both alike.
inline bool DrawStrokeGpuLevel91(LImageBuffer& image, const LStrokePoint* points, int32_t count) {
  return DrawStrokeGpu(image, points, count);
}
// The strip of a stroke: 2 x count + 4 points with their normals (x, y).
void BuildStrokeStrip(const LStrokePoint* points, int32_t count, LStrokePoint* strip, float* normals);
