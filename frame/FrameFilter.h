// LFrameFilter: a frame source that pulls from an upstream source it keeps
// alive, forwarding every operation it does not replace. Processing nodes
// derive from it and replace only what they change.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"

class LFrameFilter : public LFrameSource {
 public:
  // Takes a reference to the upstream and copies its format and length.
  explicit LFrameFilter(const LFrameSourcePtr& upstream);

  // The filter's own null kind wins; else the upstream's answer.
  bool IsNull() override;
  uint8_t GetNullKind() override;
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override;
  bool Start(int64_t* startClockMs, int64_t counterFrequency) override;
  bool Stop() override;
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  // Reads the upstream's next frame into frame. A true read of an invalid
  // frame counts as failed; at the end of the upstream a filter whose length
  // is unknown takes the upstream's length.
  bool ReadUpstreamFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs);

  // The time of the upstream's next frame (kQueryNextFrameTime), or its
  // length when it cannot tell.
  int64_t UpstreamNextFrameTime(LProgressSink& sink, uint32_t waitMs);

  LFrameSourcePtr upstream;
};
