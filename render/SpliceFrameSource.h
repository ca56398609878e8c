// LSpliceFrameSource: plays source A, but inside the time range [start, end)
// of A shows source B instead (B's time 0 at A's start).
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LSpliceFrameSource : public LFrameFilter {
 public:
  LSpliceFrameSource(const LFrameSourcePtr& a, const LFrameSourcePtr& b, int64_t startMs, int64_t endMs);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override { return Seek(timeMs); }
  // Code 4: B's answer plus the start; others: true when A or B answers.
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  LFrameSourcePtr b;
  int64_t start;
  int64_t end;
  bool inB = false;
  LVideoFrame held;  // the last frame taken from B
  int64_t position = 0;
};

// Times are clamped to 0 or more and ordered. A null A gives the shared null
// source; a null B or an empty range gives A; a range covering all of A
// gives B. B of another format is fitted to A's first.
LFrameSourcePtr CreateSplicedFrameSource(const LFrameSourcePtr& a, const LFrameSourcePtr& b, int64_t startMs,
                                         int64_t endMs);
