// LDisplayAspectNode: presents its upstream with a given display aspect
// ratio (the pixel aspect that gives it at the stream's size), without
// touching the pixels. WrapRotation turns a stream clockwise by quarter
// turns through the rotate-crop node (frame/RotateCropFilter.h).
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LDisplayAspectNode final : public LFrameFilter {
 public:
  // A missing ratio (a term 0 or below) keeps the upstream's pixel aspect.
  LDisplayAspectNode(const LFrameSourcePtr& upstream, int32_t displayNum, int32_t displayDen, int32_t option);
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
};

// The upstream seen through a display aspect node of its own display aspect
// (the null source stays as it is).
LFrameSourcePtr WrapDisplayAspect(const LFrameSourcePtr& upstream);
// The upstream turned by degrees, 90, 180 or 270 (0 leaves it as it is);
// the null source for other angles or on failure. Pixels come out square.
LFrameSourcePtr WrapRotation(const LFrameSourcePtr& upstream, int32_t degrees);
