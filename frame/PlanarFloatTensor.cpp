/*
 * Writes an image into three consecutive float planes, taking red and blue from byte positions
 * chosen by the pixel format. All checks and the optional conversion come before the first write.
 * Tensor rows are then filled top to bottom, because a repeated row is copied from the one just
 * above it.
 */
#include "frame/PlanarFloatTensor.h"

#include <algorithm>
#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"

bool ImageToPlanarFloatTensor(const LImageBuffer& image, int32_t w, int32_t h, LFloatTensorView tensor) {
  if (!image.IsValid() || w <= 0 || h <= 0 || !tensor.data) return false;
  uint64_t plane = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  // The limit keeps the tensor's byte size, 12 * plane, within 64 bits.
  if (plane > 0x1555555555555555ull || tensor.count != 3 * plane) return false;

  // Four-byte pixels are read where they are; the rest as BGRA32.
  bool blueFirst = image.format == kPixelBgra32 || image.format == kPixelBgrx32;
  bool redFirst = image.format == kPixelRgba32 || image.format == kPixelRgbx32;
  // Declared out here because source and the plane pointers may refer to it until the loop ends.
  LImageBuffer converted;
  const LImageBuffer* source = &image;
  if (!blueFirst && !redFirst) {
    converted.Allocate(LImageFormat(kPixelBgra32, image.width, image.height));
    if (!converted.ConvertFrom(image)) return false;
    source = &converted;
    blueFirst = true;
  }
  LImagePlanes p;
  if (!GetImagePlanesForRead(p, *source)) return false;

  float* red = tensor.data;
  float* green = red + plane;
  float* blue = green + plane;
  int redByte = blueFirst ? 2 : 0, blueByte = blueFirst ? 0 : 2;
  constexpr float kScale = 0.003921569f;  // 1 / 255
  int64_t previousRow = -1;
  for (int64_t i = 0; i < h; ++i) {
    // An image 2 rows high with h = 4 gives rows 0, 1, 1, 1, so the last two passes copy.
    int64_t row = std::min<int64_t>(i, p.height - 1);
    uint64_t at = static_cast<uint64_t>(i) * static_cast<uint64_t>(w);
    if (row == previousRow) {
      // Rows past the image's last repeat the tensor row before.
      size_t bytes = static_cast<size_t>(w) * sizeof(float);
      std::memcpy(red + at, red + at - w, bytes);
      std::memcpy(green + at, green + at - w, bytes);
      std::memcpy(blue + at, blue + at - w, bytes);
      continue;
    }
    previousRow = row;
    const uint8_t* pixels = p.Row(0, row);
    for (int64_t k = 0; k < w; ++k) {
      // Clamping the column repeats the last pixel: at width 2, k = 5 reads pixel 1.
      const uint8_t* px = pixels + 4 * std::min<int64_t>(k, p.width - 1);
      red[at + k] = px[redByte] * kScale;
      green[at + k] = px[1] * kScale;
      blue[at + k] = px[blueByte] * kScale;
    }
  }
  return true;
}
