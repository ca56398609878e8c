/*
 * Replaces held buffers, freeing the old block before asking for the new one, so the old contents
 * are lost even when the allocation fails.
 */
#include "base/containers/OwnedBuffers.h"

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

void ResetByteBuffer(uint8_t*& field, uint64_t n) {
  CheckedFree(field);
  field = static_cast<uint8_t*>(AllocIfMemoryAvailable(n));
}

void ResetFloatArray(float*& field, uint64_t& count, uint64_t n) {
  CheckedFree(field);
  field = AllocFloatArray(n);
  count = field ? n : 0;
}

float* ResetAlignedFloatBuffer(LAlignedFloatBuffer* buffer, uint64_t n) {
  CheckedFree(buffer->raw);
  buffer->aligned = nullptr;
  uint64_t bytes = SaturatingArrayBytes(n, sizeof(float));
  buffer->raw = CheckedMalloc(bytes > UINT64_MAX - 16 ? UINT64_MAX : bytes + 16);
  if (buffer->raw) {
    // Rounds up to a multiple of 16: an address ending in 0x8 moves on by 8, and at most 15 of the
    // 16 spare bytes are skipped.
    uintptr_t at = (reinterpret_cast<uintptr_t>(buffer->raw) + 15) & ~uintptr_t{15};
    buffer->aligned = reinterpret_cast<float*>(at);
  }
  return buffer->aligned;
}
