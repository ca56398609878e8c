// The resize node every render chain uses to bring frames to a wanted width
// and height, with rows aligned to 16 bytes; frames already of that size
// pass through without copying.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LResizeSource : public LFrameFilter {
 public:
  LResizeSource(const LFrameSourcePtr& upstream, const LVideoFormat& target);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

  bool highQuality = false;

 private:
  LVideoFrame scratch_;
};

// The target layout of a resize: YUV sizes even, packed rows and every plane
// row a multiple of 16 bytes; the rest of the format from the source.
LVideoFormat ResizeTargetFormat(const LVideoFormat& source, int32_t pixelFormat, int32_t width, int32_t height);

// A size of 0 gives an empty source of null kind 6; YUY2 is taken to I420
// first, and RGBA32 to BGRA32 for high quality.
LFrameSourcePtr CreateResizedFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height,
                                         bool highQuality);
