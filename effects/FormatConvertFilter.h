// LFormatConvertFilter: the node in front of effect nodes that hands on every
// upstream frame in one pixel format (BGRA32 for effects) at the same size.
// Frames already in that format pass without a copy.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LFormatConvertFilter : public LFrameFilter {
 public:
  explicit LFormatConvertFilter(const LFrameSourcePtr& upstream);

  // Takes the upstream's size, lays out the planes of the format and copies
  // the upstream's frame rate.
  void SetPixelFormat(int32_t pixelFormat);
  // A frame that cannot be converted makes the node null (kind 7) and fails
  // the read.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
};

// A BGRA32 converter over upstream; the shared null source when memory runs
// out (reported).
LFrameSourcePtr MakeBgraConverter(const LFrameSourcePtr& upstream);
