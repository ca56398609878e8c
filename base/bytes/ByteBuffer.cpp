/*
 * Append grows the storage by doubling, while ReallocByteBuffer sets an exact size; position and
 * highWater are moved by Append alone.
 */
#include "base/bytes/ByteBuffer.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

LByteBuffer::~LByteBuffer() { CheckedFree(data); }

bool LByteBuffer::Append(const void* bytes, uint64_t count) {
  // Keeps end from wrapping round.
  if (count > UINT64_MAX - position) return false;
  const uint64_t end = position + count;
  const auto* source = static_cast<const uint8_t*>(bytes);
  if (used < end) {
    // With used at 100, an end of 150 grows it to 200 and an end of 250 to 250.
    uint64_t length = used > UINT64_MAX / 2 ? UINT64_MAX : used * 2;
    if (length < end) length = end;
    if (allocated < length) {
      auto* grown = static_cast<uint8_t*>(AllocIfMemoryAvailable(length));
      if (!grown) return false;
      if (used) std::memcpy(grown, data, used);
      // A source inside the old storage moves with it.
      if (source >= data && source < data + allocated) source = grown + (source - data);
      CheckedFree(data);
      data = grown;
      allocated = length;
    }
    std::memset(data + used, 0, length - used);
    // used covers the zeroed reserve too, so highWater, not used, tells how far writes have
    // reached.
    used = length;
  }
  // The source may overlap the target inside this same buffer, hence memmove.
  if (count) std::memmove(data + position, source, count);
  position = end;
  if (highWater < position) highWater = position;
  return true;
}

void ReallocByteBuffer(LByteBuffer* buffer, uint64_t n) {
  uint8_t* fresh = n ? static_cast<uint8_t*>(AllocIfMemoryAvailable(n)) : nullptr;
  // A request for 0 bytes takes this path as well and empties the buffer.
  if (!fresh) {
    CheckedFree(buffer->data);
    buffer->data = nullptr;
    buffer->allocated = 0;
    buffer->used = 0;
    return;
  }
  uint64_t kept = buffer->used < n ? buffer->used : n;
  if (kept) std::memcpy(fresh, buffer->data, kept);
  CheckedFree(buffer->data);
  buffer->data = fresh;
  buffer->allocated = n;
  buffer->used = kept;
}
