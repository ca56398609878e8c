// LNullFrameSource: the source that delivers nothing, standing for a missing
// or failed source. The shared instance (GetSharedNullFrameSource) means "no
// source"; private ones carry the reason in their null kind.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"

class LNullFrameSource : public LFrameSource {
 public:
  // Kind 1, for the shared instance.
  LNullFrameSource();
  // Kind 6 (empty size asked for), or a reason other subsystems define.
  explicit LNullFrameSource(uint8_t kind);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override { return false; }
  bool Seek(int64_t timeMs) override { return false; }
};

// The null kind for a container reader's error code: 104 + code for codes 0
// to 26, else 104.
uint8_t NullKindOfReaderError(int32_t code);
