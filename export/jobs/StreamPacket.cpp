/*
 * Grows a heap block by copying into a larger one, so pointers into bytes go stale after any
 * growth.
 */
#include "export/jobs/StreamPacket.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"

LPacketBuffer::~LPacketBuffer() { CheckedFree(bytes); }

bool LPacketBuffer::Reserve(uint64_t needed) {
  if (needed <= capacity) return true;
  // With capacity 100, a need of 120 gives 200 and a need of 500 gives exactly 500.
  uint64_t grown = capacity * 2 > needed ? capacity * 2 : needed;
  auto* fresh = static_cast<uint8_t*>(CheckedMalloc(grown));
  if (!fresh) return false;
  if (length) std::memcpy(fresh, bytes, length);
  CheckedFree(bytes);
  bytes = fresh;
  capacity = grown;
  return true;
}

bool LPacketBuffer::Append(const void* data, uint64_t count) {
  if (count == 0) return true;
  if (!Reserve(length + count)) return false;
  std::memcpy(bytes + length, data, count);
  length += count;
  return true;
}
