// LStereoViewPairSource: two separately rendered views (the sequence
// rendered for each eye) composed into one stereoscopic frame in an output
// layout, the first source's view given first (as the left image). Its
// length is the first source's; a source that ends early leaves the other
// one's frame in both places. A pair whose frames cannot be brought into CPU
// memory or converted becomes null (kind 2) and never hands out a partial
// frame. (Named apart from the audio channel pair, LStereoPairSource.)
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"

class LStereoViewPairSource final : public LFrameSource {
 public:
  LStereoViewPairSource(const LFrameSourcePtr& second, const LFrameSourcePtr& first, int32_t outputLayout);
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override;

 private:
  bool Compose(LVideoFrame& frame);

  int32_t output_;
  LFrameSourcePtr first_;
  LFrameSourcePtr second_;
  LVideoFrame a_;
  LVideoFrame b_;
};

// The pair node, or the null source when either view is null or the layout
// is outside 0..7.
LFrameSourcePtr CreateStereoViewPairSource(const LFrameSourcePtr& second, const LFrameSourcePtr& first,
                                       int32_t outputLayout);
