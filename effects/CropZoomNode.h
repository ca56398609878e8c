// LCropZoomFilter: the node of Crop and Zoom. Both keep a keyed rectangle
// of the picture (percentages x1, y1, x2, y2). Crop, and Zoom with its
// switch off, blank everything outside it to transparent black at the
// frame's own size; Zoom with its switch on scales the rectangle up to the
// node's size ("maintainaspect": fitted and centred with transparent bars,
// else stretched over the whole output).
#pragma once

#include <cstdint>
#include <memory>

#include "effects/EffectFilter.h"

struct LPixelRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The rectangle in pixels of a W x H frame from four percentages (each
// clamped to 0..100, corners in either order).
LPixelRect CropRectPixels(double x1, double y1, double x2, double y2, int32_t width, int32_t height);
// The largest size of the aspect (width / height; 0 for none) inside Wo x Ho.
void FitAspectInside(double aspect, int32_t outWidth, int32_t outHeight, double* fitWidth, double* fitHeight);
// Zeroes the BGRA32 frame outside the rectangle (clipped to the frame).
void BlankOutsideRect(LImageBuffer& frame, const LPixelRect& rect);
// destination (its format and size set) = the source's pixels from (left,
// top) on; pixels outside the source become zero. Packed formats.
bool CopyShiftedRect(LImageBuffer& destination, const LImageBuffer& source, int32_t left, int32_t top);

class LCropZoomFilter final : public LEffectFilter {
 public:
  // Crop (type 17) or Zoom (46); the node keeps its own copy of the effect.
  LCropZoomFilter(const LFrameSourcePtr& upstream, const LEffect& effect);
  ~LCropZoomFilter() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

 private:
  bool RenderCrop(LVideoFrame& frame);

  std::unique_ptr<LEffect> effect_;
  bool scaling_ = false;
};

// The node of a Crop or Zoom effect; false for other effects.
bool BuildCropZoomNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);
