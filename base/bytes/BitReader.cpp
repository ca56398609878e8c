#include "base/bytes/BitReader.h"

#include <cstring>

uint64_t ByteRingBufferFill(const LByteRingBuffer* ring) {
  if (!ring || ring->capacity == 0) return 0;
  return (ring->writePosition + ring->capacity - ring->readPosition) % ring->capacity;
}

bool LBitReader::ReadBits(uint32_t* out, uint32_t count) {
  *out = 0;
  if (count > 32) return false;
  if (unread < count) {
    // Keep the bytes that still hold unread bits and add what the ring has,
    // so that the unread bits stay the last ones of the window.
    uint32_t kept = (unread + 7u) / 8u;
    uint64_t available = ByteRingBufferFill(ring);
    uint32_t taken = static_cast<uint32_t>(available < 32 - kept ? available : 32 - kept);
    if (taken == 0) return false;
    uint32_t start = 32 - kept - taken;
    std::memmove(window + start, window + 32 - kept, kept);
    ByteRingBufferRead(ring, window + start + kept, taken);
    unread = static_cast<uint16_t>(unread + 8 * taken);
    if (unread < count) return false;
  }
  uint32_t value = 0;
  uint32_t left = count;
  while (left > 0) {
    uint32_t bit = 256u - unread;
    uint32_t inByte = 8 - bit % 8;  // bits up to the end of this byte
    uint32_t take = left < inByte ? left : inByte;
    uint32_t bits = (window[bit / 8] >> (inByte - take)) & ((1u << take) - 1u);
    value = (value << take) | bits;
    unread = static_cast<uint16_t>(unread - take);
    left -= take;
  }
  *out = value;
  return true;
}
