// LTimeWindowSource: plays the part [start, end) of its upstream, re-based to
// time 0 (segments, clip in and out points).
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LTimeWindowSource : public LFrameFilter {
 public:
  LTimeWindowSource(const LFrameSourcePtr& upstream, int64_t startMs, int64_t endMs);

  // The first read seeks the upstream to the start; frames at or after the
  // end fail the read.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override;
  // Code 4: the upstream's answer minus the start.
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  int64_t start;
  int64_t end;
  bool started = false;
};

// The source itself for the window [0, length); otherwise a window from the
// smaller to the larger time.
LFrameSourcePtr CreateTimeWindowSource(const LFrameSourcePtr& source, int64_t startMs, int64_t endMs);
