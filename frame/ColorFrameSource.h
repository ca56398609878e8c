// Generators of frames of one colour for blank and colour clips, text
// backgrounds and transitions: opaque frames in a given format, or BGRA32
// frames with a chosen alpha. Both run at the format's frame rate for a given
// length, or deliver a single frame per seek.
#pragma once

#include <cstdint>

#include "frame/ColorAlpha.h"
#include "frame/FrameSource.h"

// What both generators keep. A format of empty size makes a source of null
// kind 6; a frame rate of 0 runs at the default rate.
class LColorSourceBase : public LFrameSource {
 public:
  LColorSourceBase(const LVideoFormat& videoFormat, const LColorAlpha& colour, int64_t lengthMs, bool singleFrame);

 protected:
  LColorAlpha colour_;
  double currentMs_ = 0.0;
  double frameMs_;
  bool singleFrame_;
  bool delivered_ = false;
};

// Opaque frames in the given format.
class LColorFrameSource : public LColorSourceBase {
 public:
  // color: red in the lowest byte.
  LColorFrameSource(const LVideoFormat& videoFormat, uint32_t color, int64_t lengthMs, bool singleFrame);

  // Frames at the current time cut toward zero, until the time reaches the
  // length; in single-frame mode one frame per seek.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  // Moves the current time (a negative time counts as 0) and re-arms the
  // single frame.
  bool Seek(int64_t timeMs) override;
};

// BGRA32 frames with the colour's alpha.
class LColorAlphaFrameSource : public LColorSourceBase {
 public:
  // The format becomes BGRA32 of the same size.
  LColorAlphaFrameSource(const LVideoFormat& videoFormat, const LColorAlpha& colour, int64_t lengthMs,
                         bool singleFrame);

  // Frames at the current time rounded, until the time passes the length (a
  // frame exactly at the length is still delivered); in single-frame mode
  // one frame at time 0 per seek.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  // Single-frame mode: re-arms the frame. Otherwise moves the current time (a
  // negative time counts as 0).
  bool Seek(int64_t timeMs) override;
};

// Fills handle with a new LColorFrameSource (the shared null source when it
// cannot be allocated).
void CreateColorFrameSource(LFrameSourcePtr* handle, const LVideoFormat& videoFormat, const uint32_t* color,
                            int64_t lengthMs, bool singleFrame);
