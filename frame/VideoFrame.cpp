/*
 * Moves, copies and swaps a frame by handing the pixel work to its buffer and carrying time and
 * flags along with it.
 */
#include "frame/VideoFrame.h"

#include <utility>

void LVideoFrame::MoveFrom(LVideoFrame& other) {
  if (&other == this) return;
  buffer.MoveFrom(other.buffer);
  time = std::exchange(other.time, 0);
  flags = std::exchange(other.flags, 0);
}

bool LVideoFrame::CopyFrom(const LVideoFrame& other) {
  if (&other == this) return true;
  // Time and flags are still taken when this fails, so false does not mean the frame is unchanged.
  bool copied = buffer.CopyFrom(other.buffer);
  time = other.time;
  flags = other.flags;
  return copied;
}

void LVideoFrame::Swap(LVideoFrame& other) {
  buffer.Swap(other.buffer);
  std::swap(time, other.time);
  std::swap(flags, other.flags);
}

void LVideoFrame::Prepare(const LImageFormat& format, int64_t timeMs, bool allocate) {
  if (allocate) {
    buffer.Allocate(format);
  } else {
    buffer.SetFormat(format);
  }
  // Flags are not touched here, so a reused frame keeps its earlier ones.
  time = timeMs;
}

void LVideoFrame::Reset() {
  buffer.Reset();
  time = 0;
  flags = 0;
}
