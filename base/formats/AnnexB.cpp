#include "base/formats/AnnexB.h"

#include <cstring>

namespace {

// The offset of the next 00 00 01 at or after from, or length.
size_t FindStartCode(const uint8_t* data, size_t length, size_t from) {
  for (size_t i = from; i + 3 <= length; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
  }
  return length;
}

}  // namespace

bool AnnexBToLengthPrefixed(const uint8_t* data, size_t length, uint8_t** cursor) {
  uint8_t* out = *cursor;
  size_t start = FindStartCode(data, length, 0);
  if (start == length) {
    if (length) std::memcpy(out, data, length);
    *cursor = out + length;
    return true;
  }
  while (start < length) {
    size_t begin = start + 3;
    size_t next = FindStartCode(data, length, begin);
    // The unit ends at the next start code; the zero of a four-byte start
    // code, like any trailing zero, is not part of it.
    size_t end = next;
    while (end > begin && data[end - 1] == 0) --end;
    if (end > begin) {
      uint32_t n = static_cast<uint32_t>(end - begin);
      out[0] = static_cast<uint8_t>(n >> 24);
      out[1] = static_cast<uint8_t>(n >> 16);
      out[2] = static_cast<uint8_t>(n >> 8);
      out[3] = static_cast<uint8_t>(n);
      std::memcpy(out + 4, data + begin, n);
      out += 4 + n;
    }
    start = next;
  }
  *cursor = out;
  return true;
}
