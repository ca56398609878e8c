// LStereoLayoutSource: a stereoscopic source laid out again. Each frame of
// the source layout is split into its two views (flat layouts pair each
// frame with the one before it) and composed in the output layout; flat
// outputs take one view. Frames are worked on as BGRA32. With keep size the
// result keeps the source's frame size.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LStereoLayoutSource final : public LFrameFilter {
 public:
  LStereoLayoutSource(const LFrameSourcePtr& source, int32_t sourceLayout, int32_t outputLayout, bool keepSize);
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override;

 private:
  int32_t output_;
  int32_t source_;
  LVideoFrame held_;  // the previous frame of a flat source
  bool keepSize_;
  LVideoFrame current_;
};

// The source itself when it is null or a layout is outside 0..7, else the
// layout node over it. Also the factory the clip video opening calls
// (media/index/ClipVideoOpen.h).
LFrameSourcePtr CreateStereoLayoutSource(const LFrameSourcePtr& source, int32_t sourceLayout, int32_t outputLayout,
                                         bool keepSize);
