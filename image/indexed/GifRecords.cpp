/*
 * Builds GIF records byte by byte, with 16-bit values low byte first as the format demands. An
 * image descriptor is used in two steps: Init derives the table size, flags and code size from the
 * colour count, then AppendBytes writes them out with the palette's colours.
 */
#include "image/indexed/GifRecords.h"

#include <cstring>

#include "image/indexed/ColorPalette.h"

int32_t GifBitCount(uint64_t v) {
  // Starting at 1 makes 0 take one bit. For 255 the shift by 7 still leaves 1, the shift by 8
  // leaves 0, and the result is 8.
  int32_t bits = 1;
  while (v >> bits) ++bits;
  return bits;
}

LGifLoopExtension::LGifLoopExtension(uint16_t loopCount) {
  static const uint8_t kHead[14] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  std::memcpy(bytes, kHead, sizeof kHead);
  bytes[14] = 3;
  bytes[15] = 1;
  bytes[16] = static_cast<uint8_t>(loopCount & 0xFF);
  bytes[17] = static_cast<uint8_t>(loopCount >> 8);
  bytes[18] = 0;
}

void LGifImageDescriptor::Init(uint16_t w, uint16_t h, uint64_t colourCount) {
  width = w;
  height = h;
  if (colourCount == 0) {
    packed = 0;
    codeSize = 2;
    tableEntries = 0;
    return;
  }
  // Five colours: 4 needs 3 bits, so the table has 8 entries, packed is 0x82 and the code size 3.
  // Two colours need 1 bit and a table of 2, but the code size is raised to 2, the smallest GIF
  // allows.
  const int32_t bits = GifBitCount(colourCount - 1);
  packed = static_cast<uint8_t>(0x80 | (bits - 1));
  codeSize = static_cast<uint8_t>(bits < 2 ? 2 : bits);
  tableEntries = 1u << bits;
}

bool LGifImageDescriptor::AppendBytes(const LColorPalette& palette, LStringA& out) const {
  const uint64_t start = out.length;
  const uint8_t head[10] = {0x2C, 0, 0, 0, 0, static_cast<uint8_t>(width & 0xFF), static_cast<uint8_t>(width >> 8),
                            static_cast<uint8_t>(height & 0xFF), static_cast<uint8_t>(height >> 8), packed};
  out.AppendN(reinterpret_cast<const char*>(head), sizeof head);
  for (uint32_t i = 0; i < tableEntries; ++i) {
    char rgb[3] = {0, 0, 0};
    if (i < palette.count) {
      rgb[0] = static_cast<char>(palette.entries[i].red);
      rgb[1] = static_cast<char>(palette.entries[i].green);
      rgb[2] = static_cast<char>(palette.entries[i].blue);
    }
    out.AppendN(rgb, 3);
  }
  out.AppendChar(static_cast<char>(codeSize));
  // The appends above are not checked one by one; a final length short of 10 + 3 per table entry +
  // 1 shows that one of them failed.
  return out.length - start == 10 + 3ull * tableEntries + 1;
}

void FillGifGraphicControl(uint8_t out[8], int32_t delayMs, int32_t disposal, bool hasTransparent,
                           uint8_t transparentIndex) {
  // Milliseconds become hundredths, rounded down: 15 ms gives 1, and zero or negative delays give
  // 0.
  uint32_t delay = delayMs > 0 ? static_cast<uint32_t>(delayMs / 10) : 0;
  if (delay > 0xFFFF) delay = 0xFFFF;
  out[0] = 0x21;
  out[1] = 0xF9;
  out[2] = 4;
  // The mask keeps disposal within bits 2-4. Disposal 2 with a transparent index gives 8 | 1 = 9.
  out[3] = static_cast<uint8_t>(((disposal << 2) & 0x1F) | (hasTransparent ? 1 : 0));
  out[4] = static_cast<uint8_t>(delay & 0xFF);
  out[5] = static_cast<uint8_t>((delay >> 8) & 0xFF);
  out[6] = hasTransparent ? transparentIndex : 0;
  out[7] = 0;
}
