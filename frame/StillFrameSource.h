// LStillFrameSource: one picture repeated as video at a frame rate for a
// duration. Export uses it for still images; effect nodes use it for frozen
// frames, so it lives here below both.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"
#include "frame/ImageBuffer.h"

class LStillFrameSource final : public LFrameSource {
 public:
  // rate 0 means 30; an invalid picture makes a null source (kind 2).
  LStillFrameSource(const LImageBuffer& picture, double rate, int64_t durationMs);

  // Takes a copy of the picture and its format; false when it has none.
  bool SetImage(const LImageBuffer& picture);
  // Frame n at round(n * 1000 / rate) ms until the duration.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  // The next frame is the one at index trunc(t * rate / 1000).
  bool Seek(int64_t timeMs) override;

 private:
  LImageBuffer image_;
  int32_t index_ = 0;
};
