// Whole-image kernels of several effect nodes and the frame-mixing node:
// Sobel edges, the coloured vignette, the mix of two images and the fisheye
// lens and its removal. Edges, vignette and fisheye try a GPU pass first.
// Results: 0 done, 2 refused (invalid or mismatched buffers, parameter out
// of range).
#pragma once

#include <cstdint>

struct LImageBuffer;

struct LVignetteSettings {
  double size = 0;  // share of the frame height the clear centre loses; clamped to [0, 0.5]
  double strength = 1;
  uint8_t red = 0, green = 0, blue = 0;
};

struct LFisheyeSettings {
  float strength = 0;  // negative values undo a fisheye
  float zoom = 1;
  uint8_t smooth = 0;  // bilinear sampling when set
};

// 4-byte pixels; both images the same size above 2 x 2, else nothing. The
// destination is allocated like the source.
void DetectEdges(LImageBuffer& destination, const LImageBuffer& source);
int32_t ApplyVignette(const LVignetteSettings& settings, LImageBuffer& image);
// Each byte trunc(first x (1 - t) + second x t); the three buffers of one
// format and size with 4-, 3- or 2-byte pixels; 0 <= t <= 1.
int32_t MixImages32(LImageBuffer& destination, const LImageBuffer& first, const LImageBuffer& second, double t);
int32_t MixImages24(LImageBuffer& destination, const LImageBuffer& first, const LImageBuffer& second, double t);
int32_t MixImages16(LImageBuffer& destination, const LImageBuffer& first, const LImageBuffer& second, double t);
// One RGB555 / ARGB1555 pixel: each 5-bit field mixed, the top bit the
// first's below t = 0.5 and the second's from there.
uint16_t LerpRgb555Pixel(uint16_t a, uint16_t b, float t);
int32_t ApplyFisheye(const LFisheyeSettings& settings, LImageBuffer& destination, const LImageBuffer& source);
// The same mapping without the GPU attempt (formats 1 to 6 by the node).
int32_t ApplyFisheyeCursor(const LFisheyeSettings& settings, LImageBuffer& destination, const LImageBuffer& source);
