// LBackgroundFrameSource: makes every frame opaque by drawing it over opaque
// black or a grey checkerboard (sequences in an alpha format, thumbnails).
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LBackgroundFrameSource : public LFrameFilter {
 public:
  // The upstream delivers BGRA32 (CreateOpaqueFrameSource puts the
  // conversion in front).
  LBackgroundFrameSource(const LFrameSourcePtr& upstream, bool black);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

  LImageBuffer background;  // kept between frames
  bool black;

 private:
  LVideoFrame scratch_;
};

// Checkerboard squares: max(width / 30, height / 30, 2) pixels.
int32_t CheckerboardSquare(int32_t width, int32_t height);

// The source converted to BGRA32, laid on black (black set) or on the
// checkerboard.
LFrameSourcePtr CreateOpaqueFrameSource(const LFrameSourcePtr& source, bool black);
