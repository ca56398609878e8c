// LDisplayAspectNode: presents its upstream with a given display aspect
// ratio (the pixel aspect that gives it at the stream's size), without
// touching the pixels. LRotationNode: turns every frame of its upstream
// clockwise by a quarter turn, half turn or three quarters.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LDisplayAspectNode final : public LFrameFilter {
 public:
  // A missing ratio (a term 0 or below) keeps the upstream's pixel aspect.
  LDisplayAspectNode(const LFrameSourcePtr& upstream, int32_t displayNum, int32_t displayDen, int32_t option);
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
};

class LRotationNode final : public LFrameFilter {
 public:
  // degrees 90, 180 or 270; anything else makes the node null (kind 2).
  LRotationNode(const LFrameSourcePtr& upstream, int32_t degrees, int32_t unused1, int32_t unused2);
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

 private:
  LVideoFrame input_;
  LImageBuffer converted_;
  int32_t degrees_;
};

// The upstream seen through a display aspect node of its own display aspect
// (the null source stays as it is).
LFrameSourcePtr WrapDisplayAspect(const LFrameSourcePtr& upstream);
// The upstream turned by degrees (0 leaves it as it is); null on failure.
LFrameSourcePtr WrapRotation(const LFrameSourcePtr& upstream, int32_t degrees);
