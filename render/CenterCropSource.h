// LCenterCropSource: frames cut to a size around their centre, or centred on
// a larger empty canvas (transparent for alpha formats, black otherwise).
// Track layers and transition sides use it to meet the track size.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LCenterCropSource : public LFrameFilter {
 public:
  LCenterCropSource(const LFrameSourcePtr& upstream, int32_t width, int32_t height);
  // Frames of another size are copied centred; a frame that cannot be
  // placed (unknown format, no memory) fails the read.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

 private:
  LVideoFrame scratch_;
};

// The source itself when it already has that size (or is null), else a
// centring node; a size below 1 gives the shared null source.
LFrameSourcePtr CreateCenterCropFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height);

// Copies src centred into dst (same pixel format, dst allocated): the part
// of src that fits, the rest of dst cleared. False for formats it cannot
// place.
bool PlaceCentred(const LImageBuffer& src, LImageBuffer& dst);
