// Nodes that limit the timing of a frame stream without touching its pixels:
// at most one frame per interval, or no gap longer than the interval (filled
// by repeating the last frame), on the source side and on the sink side.
#pragma once

#include <cstdint>

#include "base/math/Rational.h"
#include "frame/FrameFilter.h"
#include "frame/FrameSinkFilter.h"

// Source side, rate to interval: 0, a negative rate or NaN counts as 30
// frames per second, a rate above 1,000,000 as 1,000,000; the interval is
// 1000 / rate rounded, and at least 1 ms.
int64_t FrameRateIntervalMs(double rate);

// At most one frame per interval: frames that come sooner are skipped, and a
// frame that is kept is moved no earlier than one interval after the last.
// The first frame after construction or a seek passes unchanged.
class LMaxFrameRateFilter : public LFrameFilter {
 public:
  LMaxFrameRateFilter(const LFrameSourcePtr& upstream, double rate);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  // A plain seek: the margins are not passed on.
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override { return Seek(timeMs); }
  // kQueryNextFrameTime: the upstream's answer, at least one interval after
  // the last frame.
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  int64_t intervalMs;
  int64_t lastMs = 0;  // time of the last frame delivered, or the seek time
  bool passThrough = true;
};

// Inside the window [windowStartMs, windowEndMs), no gap between frames longer
// than the interval: the last frame is shown again. Outside it frames pass
// with their own times, but never earlier than the last delivered one. A rate
// that is not above 0 makes the node null (kind 2).
class LMinFrameRateFilter : public LFrameFilter {
 public:
  LMinFrameRateFilter(const LFrameSourcePtr& upstream, double rate, int64_t windowStartMs, int64_t windowEndMs);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  // Both drop the held frame and are forwarded.
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override;
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  int64_t intervalMs;
  int64_t currentMs = 0;  // time of the last frame delivered, or the seek time
  int64_t windowStartMs;
  int64_t windowEndMs;
  LVideoFrame held;

 private:
  void DropHeld();
};

// At most one frame per frame period of the output rate (0 counts as 30):
// a frame whose period was already written is dropped with success.
class LMaxFrameRateSink : public LFrameSinkFilter {
 public:
  LMaxFrameRateSink(double rate, const LFrameSinkRef& downstream);

  bool PutFrame(const LVideoFrame& frame) override;

  LRational frameDuration;  // seconds, as from FpsToTimeBase
  int64_t nextSlot = 0;
};

// Gaps longer than the interval (1000 / rate cut to whole ms; a rate of 0
// counts as 30) are filled by writing the previous frame again, one interval
// apart, before a new frame is written; the first frame also fills the time
// from 0. A wild time stamp writes at most kMaxRepeatedFrames repeats.
class LMinFrameRateSink : public LFrameSinkFilter {
 public:
  static constexpr int32_t kMaxRepeatedFrames = 100000;

  LMinFrameRateSink(double rate, const LFrameSinkRef& downstream);

  bool PutFrame(const LVideoFrame& frame) override;

  int64_t intervalMs;
  int64_t lastMs = 0;  // time of the last frame written
  bool wroteFrame = false;
  LVideoFrame held;
};

// The factories put a look-ahead node in front of an upstream that cannot
// tell its next frame time, and update *upstream to hold it. A null upstream
// gives the shared null source.
void CreateMaxFrameRateFrameSource(LFrameSourcePtr* handle, LFrameSourcePtr* upstream, double rate);
void CreateMinFrameRateFrameSource(LFrameSourcePtr* handle, LFrameSourcePtr* upstream, double rate,
                                   int64_t windowStartMs, int64_t windowEndMs);
// A null downstream gives a null sink of kind 2.
void CreateMaxFrameRateSink(LFrameSinkRef* handle, double rate, const LFrameSinkRef& downstream);
