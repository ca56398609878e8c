// LVideoFrame: one frame of a stream, an image buffer with its presentation
// time and the producer's flags. Frames change hands by moving or swapping
// their buffers, so pixels are copied only where a node must keep a frame.
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"

// Set by a reader on the frame at which the decoder's media type changed; the
// other flag bits belong to producers and their consumers.
inline constexpr uint32_t kFrameFlagMediaTypeChanged = 0x100000;

struct LVideoFrame {
  LImageBuffer buffer;
  int64_t time = 0;  // ms from the start of the stream
  uint32_t flags = 0;

  // The buffer has a store, a pixel format and a size.
  bool IsValid() const { return buffer.IsValid(); }

  // Takes the other frame's buffer, time and flags; the other frame ends
  // empty with time and flags 0.
  void MoveFrom(LVideoFrame& other);
  // Makes this frame an equal copy; false when the pixels could not be copied.
  bool CopyFrom(const LVideoFrame& other);
  void Swap(LVideoFrame& other);
  // Gives the buffer the format (allocated, or only described) and the time.
  void Prepare(const LImageFormat& format, int64_t timeMs, bool allocate);
  // Drops the buffer; time and flags 0.
  void Reset();
};
