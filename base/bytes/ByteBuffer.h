// LByteBuffer: a growable block of bytes written at a movable position
// (disc images are assembled in one), and the exact-size reallocation that
// the network code uses on it.
#pragma once

#include <cstdint>

struct LByteBuffer {
  uint8_t* data = nullptr;  // CheckedMalloc'd storage
  uint64_t used = 0;        // bytes that hold data
  uint64_t allocated = 0;   // bytes of storage
  uint64_t position = 0;    // where the next Append writes
  uint64_t highWater = 0;   // the largest position reached

  LByteBuffer() = default;
  ~LByteBuffer();
  LByteBuffer(const LByteBuffer&) = delete;
  LByteBuffer& operator=(const LByteBuffer&) = delete;

  // Writes count bytes at the position and moves it on. When the used length
  // is below position + count it grows to the larger of that and twice the
  // used length, the new bytes zeroed (also any gap before the position); a
  // source inside the buffer itself is fine. False, with the buffer as it
  // was, when the storage cannot grow (large blocks are refused when memory
  // is short).
  bool Append(const void* bytes, uint64_t count);
};

// Reallocates the storage to exactly n bytes, keeping the first min(used, n);
// on failure the buffer becomes empty (no storage, used length 0).
void ReallocByteBuffer(LByteBuffer* buffer, uint64_t n);
