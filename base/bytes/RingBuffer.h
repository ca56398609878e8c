// A byte ring buffer: a fixed block that a writer fills and a reader drains in
// a circle. Neither side checks the fill level: the caller keeps the reads
// behind the writes.
#pragma once

#include <cstdint>

struct LByteRingBuffer {
  uint64_t capacity = 0;    // bytes in data
  uint8_t* data = nullptr;  // owned by whoever set it up
  uint64_t readPosition = 0;   // 0 .. capacity - 1
  uint64_t writePosition = 0;  // 0 .. capacity - 1
};

// Copies length bytes in at the write position, in pieces that stop at the
// end of the block, wrapping the position after each. Returns (the position
// before the last piece + that piece's length) / capacity: 1 when the last
// piece ended exactly at the end of the block, else 0.
uint64_t ByteRingBufferWrite(LByteRingBuffer* buffer, const void* source, uint64_t length);

// The same from the read position into target.
uint64_t ByteRingBufferRead(LByteRingBuffer* buffer, void* target, uint64_t length);
