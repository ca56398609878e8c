// LPixelFormatSource: the node that converts every frame of its upstream into
// one pixel format at the same size (what render chains put in front of
// nodes that work on BGRA32 or I420 only).
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LPixelFormatSource : public LFrameFilter {
 public:
  LPixelFormatSource(const LFrameSourcePtr& upstream, int32_t pixelFormat);

  // Frames already in the format pass without copying; a frame that cannot
  // be converted makes the node null (kind 7) and fails the read.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

 private:
  LVideoFrame scratch_;
};

// The source itself when it already delivers the format (or is null),
// else a conversion node over it.
LFrameSourcePtr CreatePixelFormatSource(const LFrameSourcePtr& source, int32_t pixelFormat);
