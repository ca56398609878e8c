// Fixed frame-rate nodes: LFixedRateSource delivers exactly one frame per
// step of a fixed rate on a grid aligned with the sequence time line,
// repeating or dropping source frames; LTimeGridSource re-stamps frames onto
// a rational frame grid.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

// floor(n * 1000 / rate + 0.5); 0 for a rate within 2^-52 of 0.
int64_t FramesToMilliseconds(int64_t n, double rate);

class LFixedRateSource : public LFrameFilter {
 public:
  // offsetMs: where the source sits on the time line the grid belongs to.
  LFixedRateSource(const LFrameSourcePtr& upstream, double rate, int64_t offsetMs);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override;
  // Code 4: the grid time of the next frame.
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  int64_t GridTime(int64_t n) const { return phase + FramesToMilliseconds(n, frameRate); }

  int32_t nextIndex = 0;
  LVideoFrame held;  // a source frame that also serves the next output frame
  double frameRate;
  int64_t phase;     // local time of grid frame 0
  int32_t resyncIndex = 0;

 private:
  int32_t IndexAt(int64_t timeMs) const;
  bool ReadSourceFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs);
  void DecideHold(const LVideoFrame& frame, int64_t nextSourceTime, int64_t nextGridTime);
  bool SeekCore(int64_t timeMs, int64_t beforeMs, int64_t afterMs);
};

// A null source gives the shared null source; one that cannot tell its next
// frame time gets a look-ahead node first.
LFrameSourcePtr CreateFixedRateFrameSource(const LFrameSourcePtr& source, double rate, int64_t offsetMs);

class LTimeGridSource : public LFrameFilter {
 public:
  // rate = numerator / denominator frames per second.
  LTimeGridSource(const LFrameSourcePtr& upstream, bool addOffset, int64_t offsetMs, int32_t startFrame,
                  int32_t denominator, int32_t numerator);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

  bool addOffset;
  int64_t offset;
  int32_t startFrame;
  int32_t rateDen;
  int32_t rateNum;
};
