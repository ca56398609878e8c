/*
 * Finds the orientation value in the first directory of an EXIF block, in either byte order, and
 * hands values that call for a change to the image.
 */
#include "image/ExifOrientation.h"

#include <algorithm>
#include <cstring>

#include "frame/ImageBuffer.h"

namespace {

uint32_t Read16(const uint8_t* p, bool little) {
  return little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
}
uint32_t Read32(const uint8_t* p, bool little) {
  return little ? p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24)
                : (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

}  // namespace

int32_t ReadExifOrientation(const uint8_t* block, uint64_t size) {
  if (!block || size <= 7) return 1;
  bool little;
  if (block[0] == 'I' && block[1] == 'I') little = true;
  else if (block[0] == 'M' && block[1] == 'M') little = false;
  else return 1;
  uint64_t directory = Read32(block + 4, little);
  // Leaves room for the two-byte entry count; size is at least 8 here, so the subtraction cannot
  // wrap.
  if (directory > size - 2) return 1;
  uint64_t count = Read16(block + directory, little);
  // A claimed count is cut to the whole 12-byte entries that fit: 26 bytes with the directory at 8
  // hold one.
  count = std::min<uint64_t>(count, (size - directory - 2) / 12);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* entry = block + directory + 2 + i * 12;
    if (Read16(entry, little) == 274) {
      uint32_t value = Read16(entry + 8, little);
      return value >= 1 && value <= 8 ? static_cast<int32_t>(value) : 1;
    }
  }
  return 1;
}

bool ApplyExifOrientation(LImageBuffer& image, int32_t orientation) {
  return orientation >= 2 && orientation <= 8 && image.ApplyExifOrientation(orientation);
}
