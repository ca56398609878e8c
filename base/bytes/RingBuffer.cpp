/*
 * Copies bytes into and out of a circular block. Both directions share one walk, which splits the
 * run at the block's end and advances the caller's position; they differ in the position used and
 * the direction of the copy.
 */
#include "base/bytes/RingBuffer.h"

#include <cstring>

namespace {

// Walks length bytes from *position in pieces that end at the block's end;
// copy(offset into the block, offset into the caller's bytes, piece length).
template <typename Copy>
uint64_t WalkRing(uint64_t capacity, uint64_t* position, uint64_t length, Copy copy) {
  // Without this, each piece would be 0 bytes and the remainder below would divide by zero.
  if (capacity == 0) return 0;
  uint64_t done = 0;
  uint64_t lastEnd = *position;
  while (done < length) {
    uint64_t piece = capacity - *position;
    if (piece > length - done) piece = length - done;
    copy(*position, done, piece);
    lastEnd = *position + piece;
    *position = lastEnd % capacity;
    done += piece;
  }
  // With capacity 8, position 6 and length 5, the pieces are 2 bytes at 6 and 3 at 0, giving 3 / 8
  // = 0; length 2 gives 8 / 8 = 1.
  return lastEnd / capacity;
}

}  // namespace

uint64_t ByteRingBufferWrite(LByteRingBuffer* buffer, const void* source, uint64_t length) {
  const uint8_t* from = static_cast<const uint8_t*>(source);
  return WalkRing(buffer->capacity, &buffer->writePosition, length,
                  [&](uint64_t at, uint64_t offset, uint64_t n) {
                    std::memcpy(buffer->data + at, from + offset, n);
                  });
}

uint64_t ByteRingBufferRead(LByteRingBuffer* buffer, void* target, uint64_t length) {
  uint8_t* to = static_cast<uint8_t*>(target);
  return WalkRing(buffer->capacity, &buffer->readPosition, length,
                  [&](uint64_t at, uint64_t offset, uint64_t n) {
                    std::memcpy(to + offset, buffer->data + at, n);
                  });
}
