// LBlurPaddedSource: frames brought to a size of another shape by drawing
// them, fitted inside and centred, over a blurred copy of themselves that
// covers the whole size (the "Blur Padding" resize of the sequence output).
// Frames come out as BGRA32.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LBlurPaddedSource : public LFrameFilter {
 public:
  // strength: how much the background is blurred (about its blur radius in
  // pixels of the output); values below 1 count as 1.
  LBlurPaddedSource(const LFrameSourcePtr& upstream, int32_t width, int32_t height, double strength);
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

 private:
  double strength_;
  LVideoFrame scratch_;
  LImageBuffer bgra_, small_, cover_, fitted_;
};

// The source itself when it already has the size (or is null); the shared
// null source for a size below 1.
LFrameSourcePtr CreateBlurPaddedFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height,
                                            double strength);
