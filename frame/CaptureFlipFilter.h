// LCaptureFlipFilter: mirrors and flips every upstream frame in place, for
// capture devices that deliver bottom-up or mirrored pictures and for nodes
// whose work leaves the picture upside down.
#pragma once

#include "frame/FrameFilter.h"

class LCaptureFlipFilter : public LFrameFilter {
 public:
  LCaptureFlipFilter(const LFrameSourcePtr& upstream, bool mirror, bool flip);

  // False when the upstream read fails, the sink reports cancel or the flip
  // cannot be done.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

  bool mirror;
  bool flip;
};

// The upstream itself when neither flag is set; else a flip filter over it
// (the shared null source when memory runs out, reported).
LFrameSourcePtr MakeCaptureFlipFilter(const LFrameSourcePtr& upstream, bool mirror, bool flip);
