#include "image/ExifOrientation.h"

#include <algorithm>
#include <cstring>

#include "base/PixelSizes.h"
#include "frame/ImageBuffer.h"
#include "frame/QuarterTurn.h"

namespace {

uint32_t Read16(const uint8_t* p, bool little) {
  return little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
}
uint32_t Read32(const uint8_t* p, bool little) {
  return little ? p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24)
                : (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

void MirrorRows(LImageBuffer& image, int32_t bpp) {
  uint8_t* bits = image.GetBits();
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = bits + image.stride0 * static_cast<uint64_t>(y);
    for (int32_t a = 0, b = image.width - 1; a < b; ++a, --b) {
      std::swap_ranges(row + a * bpp, row + (a + 1) * bpp, row + b * bpp);
    }
  }
}

void FlipRows(LImageBuffer& image) {
  uint8_t* bits = image.GetBits();
  uint64_t n = image.rowBytes0;
  for (int32_t a = 0, b = image.height - 1; a < b; ++a, --b) {
    std::swap_ranges(bits + image.stride0 * a, bits + image.stride0 * a + n, bits + image.stride0 * b);
  }
}

}  // namespace

int32_t ReadExifOrientation(const uint8_t* block, uint64_t size) {
  if (!block || size <= 7) return 1;
  bool little;
  if (block[0] == 'I' && block[1] == 'I') little = true;
  else if (block[0] == 'M' && block[1] == 'M') little = false;
  else return 1;
  uint64_t directory = Read32(block + 4, little);
  if (directory > size - 2) return 1;
  uint64_t count = Read16(block + directory, little);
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
  if (orientation < 2 || orientation > 8 || !image.IsValid() || !image.GetBits()) return false;
  int32_t bpp = BytesPerPixel(image.format);
  if (bpp < 1 || bpp > 4) return false;
  if (orientation == 2 || orientation == 5 || orientation == 7) MirrorRows(image, bpp);
  if (orientation == 4) FlipRows(image);
  int32_t angle = orientation == 3 ? 180 : (orientation == 6 || orientation == 7) ? 90 : (orientation == 5 || orientation == 8) ? 270 : 0;
  if (angle == 0) return true;
  bool quarter = angle != 180;
  int32_t w = quarter ? image.height : image.width;
  int32_t h = quarter ? image.width : image.height;
  LImageBuffer turned;
  LImageFormat layout = image.Format();
  layout.width = w;
  layout.height = h;
  layout.rowBytes0 = PackedRowBytes(image.format, w);
  turned.Allocate(layout);
  if (!turned.IsValid()) return false;
  LRotateCrop crop;
  crop.angle = angle;
  crop.right = w;
  crop.bottom = h;
  if (RotateCropImage(turned, image, angle, bpp, crop) != 0) return false;
  if (quarter) std::swap(turned.xPelsPerMeter, turned.yPelsPerMeter);
  image.MoveFrom(turned);
  return true;
}
