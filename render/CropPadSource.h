// LCropPadSource: every frame laid at an offset on a canvas of its own size
// filled with one colour: a crop (the canvas inside the frame) or a pad (the
// frame centred on a larger canvas). Joined clips meet their output with it.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LCropPadSource : public LFrameFilter {
 public:
  // The upstream delivers BGRA32; the frame's (0, 0) lands at (x, y) of the
  // width x height canvas, whose colour has red in the lowest byte and
  // alpha in the top one.
  LCropPadSource(const LFrameSourcePtr& upstream, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t colour);
  // A frame that cannot be had in memory fails the read.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

 private:
  int32_t x_, y_;
  uint32_t bgra_;  // the colour as one BGRA32 pixel in memory order
  LVideoFrame scratch_;
};

// The part width x height at (x, y) of every frame (clamped to the frame);
// the source itself when that is all of it. A size below 1 gives the shared
// null source.
LFrameSourcePtr CreateCropFrameSource(const LFrameSourcePtr& source, int32_t x, int32_t y, int32_t width,
                                      int32_t height);
// Every frame centred on a width x height canvas of the opaque colour (red
// in the lowest byte); parts beyond the canvas are cut.
LFrameSourcePtr CreatePadFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height, uint32_t colour);
