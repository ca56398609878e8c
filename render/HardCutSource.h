// LHardCutSource: the transition mix used until a transition renderer is
// registered: clip A up to the cut at its end, clip B from there, in
// transition time (0 at the transition's start).
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"
#include "render/RenderHooks.h"

class LHardCutSource : public LFrameSource {
 public:
  explicit LHardCutSource(const LTransitionMix& mix);
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;

 private:
  bool SeekSide(bool useB, int64_t t);
  // The next frame of clip A before the cut, in transition time.
  bool ReadA(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs);
  LFrameSourcePtr a_, b_;
  int64_t start_;  // the transition's start on the sequence time line
  int64_t cut_;    // transition time of clip A's end
  int64_t aPos_, bPos_;
  bool onB_ = false;
};
