#include "media/containers/MediaPacket.h"

#include "base/containers/CheckedAlloc.h"

uint8_t* LMediaPacket::ReserveBuffer(int64_t bytes) {
  if (bytes < 0) return nullptr;
  if (buffer && bytes <= capacity) return buffer;
  FreeBuffer();
  // At least one byte, so that an empty payload still has a buffer.
  buffer = static_cast<uint8_t*>(CheckedMalloc(bytes > 0 ? static_cast<uint64_t>(bytes) : 1));
  capacity = buffer ? bytes : 0;
  return buffer;
}

void LMediaPacket::FreeBuffer() {
  // A payload inside the buffer goes with it.
  auto at = reinterpret_cast<uintptr_t>(data), start = reinterpret_cast<uintptr_t>(buffer);
  if (buffer && at >= start && at <= start + static_cast<uint64_t>(capacity)) {
    data = nullptr;
    size = 0;
  }
  CheckedFree(buffer);
  buffer = nullptr;
  capacity = 0;
}
