/*
 * Looks both sizes up in one table behind a range check.
 */
#include "base/media/PixelSizes.h"

namespace {

struct PixelSize {
  // Bytes are stored, not derived from bits: code 14 has 4 bits but 1 byte, code 11 has 12 bits
  // but 0.
  int8_t bits;
  int8_t bytes;
};

// Indexed by format code 0..15.
constexpr PixelSize kPixelSizes[16] = {
    {32, 4}, {24, 3}, {16, 2}, {16, 2}, {16, 2}, {32, 4}, {24, 3}, {32, 4},
    {32, 4}, {32, 4}, {16, 2}, {12, 0}, {12, 0}, {12, 0}, {4, 1},  {8, 1},
};

}  // namespace

int32_t BitsPerPixel(int32_t format) {
  return format >= 0 && format < 16 ? kPixelSizes[format].bits : 0;
}

int32_t BytesPerPixel(int32_t format) {
  return format >= 0 && format < 16 ? kPixelSizes[format].bytes : 0;
}
