// LFadeInAlphaSource: fades a track clip in through its alpha channel over
// the clip's fade-in duration.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LFadeInAlphaSource : public LFrameFilter {
 public:
  // The upstream delivers BGRA32.
  LFadeInAlphaSource(const LFrameSourcePtr& upstream, int64_t durationMs);

  // With f one frame's time, ramp = duration - f: frames before the ramp's
  // end get alpha scaled by trunc(clamp(t, 0, duration) / ramp * 255) / 255.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

  int64_t duration;
};
