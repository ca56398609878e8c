// LBitReader: reads bit fields most significant bit first from bytes taken
// out of a byte ring (the FLAC reader's input), through a 32-byte window.
#pragma once

#include <cstdint>

#include "base/bytes/RingBuffer.h"

struct LBitReader {
  LByteRingBuffer* ring = nullptr;  // the source; its owner fills it
  uint8_t window[32] = {};
  // The unread bits are the last ones of the window: the next bit is bit
  // 256 - unread, counted from the first byte's top bit.
  uint16_t unread = 0;

  // Reads count bits (0 to 32) into the low bits of *out, the first bit
  // highest. When fewer bits are left, the window is topped up from the
  // ring; false (nothing consumed) when the ring cannot supply enough, so no
  // bit is handed out that was never filled.
  bool ReadBits(uint32_t* out, uint32_t count);
};

// The bytes waiting in a ring (read and write positions equal mean none).
uint64_t ByteRingBufferFill(const LByteRingBuffer* ring);
