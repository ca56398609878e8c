// Quarter turns with a crop in one pass: an image turned clockwise by 0,
// 90, 180 or 270 degrees and cut to a rectangle of the turned image, which
// may reach past it on any side (uncovered pixels take a fill). Packed
// pixels of 1 to 4 bytes, the 4:2:0 planar formats, and a GPU quad pass.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"

struct LImageBuffer;

// One 8-bit-per-sample plane (or, for NV12 chroma, of sample pairs); width
// and height in samples, stride in bytes.
struct LTurnPlane {
  uint8_t* bits;
  int32_t width;
  int64_t stride;
  int32_t height;
};

// A rectangle of the turned image: right and bottom are exclusive.
struct LCropRect {
  int32_t left, top, right, bottom;
};

// For a source W x H the turned image R is W' x H' ((W, H) for 0 and 180,
// (H, W) for 90 and 270): R(x, y) = S(x, y), S(y, H-1-x), S(W-1-x, H-1-y),
// S(W-1-y, x) for 0, 90, 180, 270. The destination, of size (right - left)
// x (bottom - top), gets D(X, Y) = R(left + X, top + Y), or the fill.
struct LRotateCrop {
  int32_t angle = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t lumaFill = 16;
  int32_t uFill = 128;
  int32_t vFill = 128;

  LCropRect Rect() const { return {left, top, right, bottom}; }

  // One plane of bpp-byte samples (1 for luma and I420 chroma, 2 for NV12
  // chroma) turned by angle and cut to rect, uncovered samples set to fill
  // (bpp bytes). False, writing nothing, for an inverted or empty rectangle,
  // a destination of another size, a bpp outside 1..4 or an unknown angle.
  bool RotateCropPlane(const LTurnPlane& destination, const LTurnPlane& source, const LCropRect& rect, int bpp,
                       const uint8_t fill[4]) const;

  // I420 limited or full range, or NV12, in both buffers: the fills become
  // chroma 128 and luma 16 (0 for full range); NV12 tries the GPU first. The
  // destination must be described with the rectangle's size; without memory
  // it gets memory of its own format. 0 done, 1 cancelled between the luma
  // and chroma planes, 2 refused (formats, sizes, rectangle, memory).
  int RotateCropYuvImage(LProgressSink& progress, LImageBuffer& destination, const LImageBuffer& source);

  // The same turn and crop as one textured quad on the GPU, cleared to
  // transparent black first (an exact whole-image copy at angle 0). False
  // when the GPU is not usable or a pass fails; callers then use the CPU.
  bool RotateCropImageGpu(LImageBuffer& destination, const LImageBuffer& source) const;
};

// Packed pixels of bpp bytes (the bits of the format must be 8 x bpp), both
// buffers of the same format; uncovered pixels become zero bytes. A
// destination described with the rectangle's size but without memory gets
// memory first. 0 done, 2 refused (formats, sizes, rectangle, memory).
int RotateCropImage(LImageBuffer& destination, const LImageBuffer& source, int32_t angle, int32_t bpp,
                    const LRotateCrop& rect);
