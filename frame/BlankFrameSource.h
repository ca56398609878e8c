// LBlankFrameSource: transparent BGRA32 frames of an output description for
// a duration, the ground that overlays such as subtitle text draw on.
#pragma once

#include <cstdint>

#include "frame/ColorFrameSource.h"

class LBlankFrameSource : public LColorAlphaFrameSource {
 public:
  // singleFrame: one frame per seek, for a picture that does not change.
  // A format of empty size gives a null source (kind 6).
  LBlankFrameSource(const LVideoFormat& output, int64_t durationMs, bool singleFrame);
};
