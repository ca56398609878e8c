// LFrameSinkFilter: a sink node that passes frames on to a downstream sink it
// keeps alive. Sink-side nodes derive from it and replace PutFrame.
#pragma once

#include <cstdint>

#include "frame/FrameSink.h"

class LFrameSinkFilter : public LFrameSink {
 public:
  // Takes a reference to the downstream and copies its format.
  explicit LFrameSinkFilter(const LFrameSinkRef& downstream);

  bool IsNull() override { return downstream->IsNull(); }
  uint8_t GetNullKind() override { return downstream->GetNullKind(); }
  bool PutFrame(const LVideoFrame& frame) override { return PutDownstream(frame); }
  void SetDuration(int64_t lengthMs) override { downstream.SetDuration(lengthMs); }

  // Writes the frame downstream and takes over the downstream's written time.
  bool PutDownstream(const LVideoFrame& frame);

  LFrameSinkRef downstream;
};
