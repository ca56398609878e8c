// LTransitionSource: the frame source that plays one transition. It pulls
// the end of clip A and the start of clip B, both as BGRA32 (and on the
// output frame rate unless free running), and mixes each output frame with
// the type's renderer at its progress 0 (only A) to 1 (only B).
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"
#include "transitions/TransitionRenderer.h"

// Durations and lengths are kept within 0..24 h.
inline constexpr int64_t kTransitionTimeMax = 24ll * 3600 * 1000;
// The time of a frame that is not there.
inline constexpr int64_t kTransitionNoTime = 2147483647;

class LTransitionSource : public LFrameSource {
 public:
  // totalMs 0 means durationA + durationB. startA and startB place the two
  // rate nodes on the time line of the sequence.
  LTransitionSource(const LFrameSourcePtr& a, const LFrameSourcePtr& b, int32_t type, const char16_t* text,
                    int64_t durationA, int64_t durationB, const LVideoFormat& output, int64_t lengthA,
                    int64_t startA, int64_t startB, int64_t totalMs);

  bool IsNull() override { return false; }
  uint8_t GetNullKind() override { return 0; }
  // The next output frame, its time in transition time; false at the end,
  // when rendering fails, or when cancel or the wait limit stop the render.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;

  // The progress of an output time (before the halving for a lone fade
  // that passes through something in the middle).
  double ProgressAt(int64_t u) const;

  LFrameSourcePtr sourceA;
  LFrameSourcePtr sourceB;
  int64_t lengthA;
  int64_t durationA;
  int64_t durationB;
  int64_t offsetA;
  int64_t offsetB;
  LTransitionRendererPtr renderer;
  int32_t type;
  LVideoFrame currentA, nextA, currentB, nextB;
  int64_t lastTime = 0;
  bool freeRunning;
  bool started = false;

 private:
  bool HasB() const { return !sourceB->IsNull(); }
  void ReadOrReset(LFrameSourcePtr& source, LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs);
  int64_t TransitionTime(const LVideoFrame& frame, int64_t offset) const;
  bool MakeBlankIfMissing(LVideoFrame& frame);
  bool RenderWithRetries(LProgressSink& sink, LVideoFrame& out, double p, uint32_t waitMs);

  bool seekedOnce_ = false;
  bool loneFadeHalves_;
  int64_t framePeriod_;
};
