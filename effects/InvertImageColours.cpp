/*
 * Inverts the colour bits of an image within its own pixel store: the format selects a byte count
 * or a 16-bit mask, and each row is then XORed in place.
 */
#include "effects/InvertImageColours.h"

#include <cstdint>

#include "frame/ImageBuffer.h"

void InvertImageColours(int* result, LImageBuffer& image) {
  *result = 2;
  if (!image.IsValid() || !image.EnsureCpuMemory()) return;
  const int32_t f = image.format;
  int bytes = 0;
  uint16_t mask16 = 0;
  switch (f) {
    case kPixelBgra32: case kPixelBgrx32: case kPixelRgba32: case kPixelRgbx32: bytes = 4; break;
    case kPixelBgr24: case kPixelRgb24: bytes = 3; break;
    case kPixelRgb565: mask16 = 0xFFFF; break;
    case kPixelArgb1555: case kPixelRgb555: mask16 = 0x7FFF; break;
    default: return;
  }
  uint8_t* base = image.GetBits();
  if (!base) return;
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = base + y * image.stride0;
    // A byte count of zero marks the 16-bit formats. In the four-byte formats p[3] is left alone,
    // so alpha or padding survives.
    if (bytes) {
      for (int32_t x = 0; x < image.width; ++x) {
        uint8_t* p = row + x * bytes;
        p[0] ^= 0xFF;
        p[1] ^= 0xFF;
        p[2] ^= 0xFF;
      }
    } else {
      auto* p = reinterpret_cast<uint16_t*>(row);
      // With mask 0x7FFF, 0x8001 becomes 0xFFFE: bit 15 stays.
      for (int32_t x = 0; x < image.width; ++x) p[x] ^= mask16;
    }
  }
  *result = 0;
}

void InvertPixelArgb1555(const uint16_t* source, uint16_t* destination) {
  *destination = static_cast<uint16_t>((*source & 0x8000) | (~*source & 0x7FFF));
}
