#include "media/ffmpeg/SwfHeader.h"

bool ReadSwfTiming(const uint8_t* bytes, uint64_t size, LSwfTiming* timing) {
  if (!bytes || size < 9 || bytes[0] != 'F' || bytes[1] != 'W' || bytes[2] != 'S') return false;
  // The rectangle: 5 bits of field width, then four fields, padded to a byte.
  uint32_t bits = bytes[8] >> 3;
  uint64_t rectBytes = (5 + 4 * static_cast<uint64_t>(bits) + 7) / 8;
  uint64_t at = 8 + rectBytes;
  if (at + 4 > size) return false;
  uint32_t fraction = bytes[at], whole = bytes[at + 1];
  timing->rate = whole + fraction / 255.0;
  if (timing->rate == 0) timing->rate = 25.0;
  timing->frames = bytes[at + 2] | static_cast<uint32_t>(bytes[at + 3]) << 8;
  return true;
}
