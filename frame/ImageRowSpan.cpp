/*
 * Fills a row span from plane 0, clearing it first so that each early return leaves the all-zero
 * span that IsValid() rejects; reading goes through the writing form by a const_cast.
 */
#include "frame/ImageRowSpan.h"

#include "frame/ImageBuffer.h"

void GetImageRowSpanForWrite(LImageRowSpan& span, LImageBuffer& buffer, uint64_t byteOffset) {
  span = LImageRowSpan{};
  if (!buffer.IsValid() || !buffer.EnsureCpuMemory() || buffer.stride0 == 0) return;
  uint8_t* plane0 = buffer.GetBits();
  if (!plane0) return;
  span.first = plane0 + byteOffset;
  // A buffer of height 1 gets last equal to first.
  span.last = plane0 + buffer.stride0 * static_cast<uint64_t>(buffer.height - 1) + byteOffset;
  span.current = span.first;
  span.stride = static_cast<int64_t>(buffer.stride0);
}

void GetImageRowSpan(LImageRowSpan& span, const LImageBuffer& buffer, uint64_t byteOffset) {
  GetImageRowSpanForWrite(span, const_cast<LImageBuffer&>(buffer), byteOffset);
}
