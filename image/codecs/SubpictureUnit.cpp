/*
 * Builds the unit in place: a 4-byte header, the top field, the bottom field, then the control
 * sequence. The header and field offsets are filled in after coding, because they depend on the
 * coded lengths.
 */
#include "image/codecs/SubpictureUnit.h"

#include "image/codecs/SubpictureLines.h"

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

}  // namespace

int64_t EncodeSubpictureUnit(uint8_t* out, uint64_t capacity, const uint8_t* pixels, int64_t lineSize, int32_t x,
                             int32_t y, int32_t width, int32_t height) {
  if (!out || !pixels || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > 4096 || y + height > 4096)
    return 0;
  uint8_t codes[256];
  for (int i = 0; i < 256; ++i) codes[i] = uint8_t(3 - (i & 3));
  // Delay and next offset, start, colours, contrast, area, field offsets, end: 24 bytes, held back
  // from the room given to the lines.
  constexpr uint64_t kControlBytes = 4 + 1 + 3 + 3 + 7 + 5 + 1;
  if (capacity < 4 + kControlBytes) return 0;
  uint64_t room = capacity - 4 - kControlBytes;
  // The top field takes the odd row: a height of 5 gives 3 and 2.
  int32_t topLines = (height + 1) / 2, bottomLines = height / 2;
  int64_t top = EncodeSubpictureLines(out + 4, room, pixels, lineSize * 2, width, topLines, codes);
  if (top < 0) return 0;
  int64_t bottom = 0;
  if (bottomLines > 0) {
    bottom = EncodeSubpictureLines(out + 4 + top, room - uint64_t(top), pixels + lineSize, lineSize * 2, width,
                                   bottomLines, codes);
    if (bottom < 0) return 0;
  }
  uint64_t control = 4 + uint64_t(top) + uint64_t(bottom);
  uint64_t total = control + kControlBytes;
  if (total > 0xFFFF) return 0;
  uint8_t* c = out + control;
  Put16(c, 0);                 // shown at once
  Put16(c + 2, uint32_t(control));  // the last sequence points at itself
  c += 4;
  *c++ = 0x01;  // start display
  *c++ = 0x03;  // colour codes 3, 2, 1, 0 of entries 3, 2, 1, 0
  *c++ = 0x32;
  *c++ = 0x10;
  *c++ = 0x04;  // every code opaque
  *c++ = 0xFF;
  *c++ = 0xFF;
  *c++ = 0x05;  // the area, inclusive
  // Two 12-bit coordinates share three bytes, hence the 4096 limit above. x = 16 and width = 720
  // give x2 = 735 (0x2DF), stored as 01 02 DF.
  uint32_t x2 = uint32_t(x + width - 1), y2 = uint32_t(y + height - 1);
  *c++ = uint8_t(x >> 4);
  *c++ = uint8_t(((x & 15) << 4) | (x2 >> 8));
  *c++ = uint8_t(x2);
  *c++ = uint8_t(y >> 4);
  *c++ = uint8_t(((y & 15) << 4) | (y2 >> 8));
  *c++ = uint8_t(y2);
  *c++ = 0x06;  // where the two fields start
  // Offsets count from the unit's start, so the top field follows the header at 4. For a height of
  // 1 the second offset equals the control offset.
  Put16(c, 4);
  Put16(c + 2, uint32_t(4 + top));
  c += 4;
  *c++ = 0xFF;
  Put16(out, uint32_t(total));
  Put16(out + 2, uint32_t(control));
  return int64_t(total);
}
