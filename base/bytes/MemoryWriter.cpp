/*
 * Grows a caller's string buffer as bytes are written at a movable position, replacing the block
 * when the end of a write passes the capacity.
 */
#include "base/bytes/MemoryWriter.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

void LMemoryWriter::Attach(LStringA* newTarget) {
  target = newTarget;
  capacity = 0;
  position = 0;
  if (!target) return;
  CheckedFree(target->data);
  target->data = nullptr;
  target->length = 0;
  target->capacity = 0;
}

uint64_t LMemoryWriter::Write(const void* bytes, uint64_t n) {
  if (!target || !bytes || n == 0) return 0;
  // Keeps position + n, and the NUL byte added to it below, from wrapping round.
  if (position > UINT64_MAX - 1 - n) return 0;
  const uint64_t end = position + n;
  if (end > capacity || !target->data) {
    // From capacity 100, a write ending at 120 grows to 150, one ending at 400 to 400.
    uint64_t grown = capacity + capacity / 2;
    if (grown < end) grown = end;
    // One byte more than the capacity holds the NUL.
    char* block = static_cast<char*>(AllocIfMemoryAvailable(grown + 1));
    if (!block) return 0;
    if (target->length) std::memcpy(block, target->data, target->length);
    CheckedFree(target->data);
    target->data = block;
    target->capacity = grown + 1;
    capacity = grown;
  }
  // A position moved past the length leaves a gap, which is zeroed.
  if (position > target->length) std::memset(target->data + target->length, 0, position - target->length);
  std::memcpy(target->data + position, bytes, n);
  position = end;
  if (target->length < position) target->length = position;
  target->data[target->length] = 0;
  return n;
}
