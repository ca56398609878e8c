// LLookAheadFilter: reads one frame ahead of its consumer so that it can tell
// the time of the next frame (kQueryNextFrameTime) for sources that cannot.
// Rate nodes put it in front of such sources.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LLookAheadFilter : public LFrameFilter {
 public:
  explicit LLookAheadFilter(const LFrameSourcePtr& upstream) : LFrameFilter(upstream) {}

  // Hands over the frame read ahead, if any, else reads the upstream.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  // Both drop the frame read ahead and are forwarded.
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override;
  // kQueryCanPeekTime: true. kQueryNextFrameTime: the held frame's time (read
  // first when needed); the upstream's length at its end; false for a null
  // record or a null upstream. Other codes are forwarded.
  bool Query(uint32_t code, void* data, uint64_t extra) override;

 private:
  // Reads ahead unless a frame is held. A failed read is tried again by the
  // next read, so that a live source that timed out is asked once more.
  void Peek(LProgressSink& sink, uint32_t waitMs);
  void Drop();

  LVideoFrame held_;
  bool holding_ = false;
};
