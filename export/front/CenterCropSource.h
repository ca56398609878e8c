// The centred cut: a node that delivers frames of exactly a given size, the
// middle of a larger picture or a smaller picture centred on black
// (letterbox or pillarbox). Frames already of that size pass untouched.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LCenterCropSource : public LFrameFilter {
 public:
  LCenterCropSource(const LFrameSourcePtr& upstream, int32_t width, int32_t height);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

 private:
  LVideoFrame scratch_;
};

// The source itself when it already has the size (or is null); packed
// formats below a byte per pixel and YUY2/NV12 are taken to BGRA32 first.
LFrameSourcePtr CreateCenterCropFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height);

// Copies the centred overlap of source into destination (both of one pixel
// format) over black; false for formats it cannot cut.
bool CopyCentred(LImageBuffer& destination, const LImageBuffer& source);
