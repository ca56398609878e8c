// The small records of GIF output: the looping application extension, the
// image descriptor with its local colour table, and the graphic control
// extension, each able to give its bytes.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LColorPalette;

// The number of bits of v, with b(0) = 1.
int32_t GifBitCount(uint64_t v);

// "NETSCAPE2.0" with one sub-block {1, loop count low, high} and the
// terminator: 19 bytes.
struct LGifLoopExtension {
  uint8_t bytes[19];
  explicit LGifLoopExtension(uint16_t loopCount);
};

// The image descriptor of one frame at (0, 0): packed byte 0x80 | (b(n - 1)
// - 1) with a colour table of 2^b(n - 1) entries (0 without a palette), and
// the LZW minimum code size max(2, b(n - 1)).
struct LGifImageDescriptor {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t packed = 0;
  uint8_t codeSize = 2;
  uint32_t tableEntries = 0;

  void Init(uint16_t width, uint16_t height, uint64_t colourCount);
  // 0x2C, the descriptor, the colour table (red, green, blue, zero padded)
  // and the code size byte, appended to out; false when out cannot grow.
  bool AppendBytes(const LColorPalette& palette, LStringA& out) const;
};

// 0x21 0xF9 4, flags (disposal in bits 2-4, bit 0 for a transparent index),
// delay in hundredths of a second, transparent index, 0: 8 bytes.
void FillGifGraphicControl(uint8_t out[8], int32_t delayMs, int32_t disposal, bool hasTransparent,
                           uint8_t transparentIndex);
