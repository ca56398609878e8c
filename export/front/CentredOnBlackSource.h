// The centred cut: a node that delivers frames of exactly a given size, the
// middle of a larger picture or a smaller picture centred on black
// (letterbox or pillarbox). Frames already of that size pass untouched.
// Unlike the track layers' LCenterCropSource (render/), whose margins stay
// transparent so lower tracks show through, the export's bars are opaque
// black: an encoder keeps no alpha, so they are what a viewer sees.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LCentredOnBlackSource : public LFrameFilter {
 public:
  LCentredOnBlackSource(const LFrameSourcePtr& upstream, int32_t width, int32_t height);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

 private:
  LVideoFrame scratch_;
};

// The source itself when it already has the size (or is null); packed
// formats below a byte per pixel and YUY2/NV12 are taken to BGRA32 first.
LFrameSourcePtr CreateCentredOnBlackFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height);

// Copies the centred overlap of source into destination (both of one pixel
// format) over black; false for formats it cannot cut.
bool CopyCentredOnBlack(LImageBuffer& destination, const LImageBuffer& source);
