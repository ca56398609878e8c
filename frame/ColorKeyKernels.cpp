/*
 * Runs a colour key over every pixel of an image, in place. ApplyColorKey picks the kernel by
 * format; the kernel hands KeyRows a small function that unpacks one pixel to BGRA, calls the key
 * and packs the answer back. What the scratch output holds before the call matters, because the
 * key may write only the alpha and leave the colour bytes as they were.
 */
#include "frame/ColorKeyKernels.h"

#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/ImageRowSpan.h"
#include "frame/PixelFormat.h"

namespace {

template <typename Pixel>
int32_t KeyRows(LImageBuffer& image, int32_t format, int32_t bpp, Pixel pixel) {
  // The format is tested here as well as in ApplyColorKey, because the kernels can be called
  // directly and a wrong bytes-per-pixel step would run past the row.
  if (image.format != format || !image.IsValid()) return 2;
  LImageRowSpan span;
  GetImageRowSpanForWrite(span, image, 0);
  if (!span.IsValid()) return 2;
  for (; span.IsValid(); span.Next()) {
    uint8_t* p = span.current;
    for (int32_t x = 0; x < image.width; ++x, p += bpp) pixel(p);
  }
  return 0;
}

// memcpy reads the two bytes without asking for alignment or breaking the aliasing rules.
uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

void Store16(uint8_t* p, uint32_t v) {
  const uint16_t w = uint16_t(v);
  std::memcpy(p, &w, 2);
}

// Widening of 5- and 6-bit fields, cut to 8 bits.
void Widen565(uint32_t x, uint8_t c[4]) {
  c[2] = uint8_t((x >> 8) | ((x >> 13) & 7));
  c[1] = uint8_t((x >> 3) | ((x >> 9) & 3));
  // The top three of the five bits are repeated below them, so 31 becomes 248 + 7 = 255 and 16
  // becomes 128 + 4 = 132.
  c[0] = uint8_t(((x & 31) << 3) | ((x >> 2) & 7));
}

// Writes c[0] to c[2] only; the caller sets the alpha in c[3]. Bit 15 of x drops out in the cut to
// a byte, so it need not be masked first.
void Widen555(uint32_t x, uint8_t c[4]) {
  c[2] = uint8_t((x >> 7) | ((x >> 12) & 7));
  c[1] = uint8_t((x >> 2) | ((x >> 7) & 7));
  c[0] = uint8_t(((x & 31) << 3) | ((x >> 2) & 7));
}

// Keeps the top five bits of each colour and leaves bit 15 clear for the caller. Blue 255, green
// 128, red 8 give 31 + 512 + 1024 = 1567.
uint32_t Pack555(const uint8_t c[4]) { return uint32_t(c[2] >> 3) << 10 | uint32_t(c[1] >> 3) << 5 | (c[0] >> 3); }

}  // namespace

int32_t ApplyColorKeyBgra32(const LColorKey& key, LImageBuffer& image) {
  return KeyRows(image, kPixelBgra32, 4, [&key](uint8_t* p) {
    uint8_t source[4];
    // The key gets a copy as its source because p is also its destination. Since p still holds the
    // pixel, a soft-band pixel keeps its colour and changes only in alpha.
    std::memcpy(source, p, 4);
    key.KeyPixel(source, p);
  });
}

int32_t ApplyColorKeyRgba32(const LColorKey& key, LImageBuffer& image) {
  return KeyRows(image, kPixelRgba32, 4, [&key](uint8_t* p) {
    const uint8_t source[4] = {p[2], p[1], p[0], p[3]};
    uint8_t out[4] = {0, 0, 0, 255};
    key.KeyPixel(source, out);
    p[0] = out[2], p[1] = out[1], p[2] = out[0], p[3] = out[3];
  });
}

int32_t ApplyColorKeyBgr24(const LColorKey& key, LImageBuffer& image) {
  return KeyRows(image, kPixelBgr24, 3, [&key](uint8_t* p) {
    const uint8_t source[4] = {p[0], p[1], p[2], 255};
    uint8_t out[4] = {0, 0, 0, 0};
    key.KeyPixel(source, out);
    // Three bytes only: a fourth would overwrite the blue of the next pixel.
    std::memcpy(p, out, 3);
  });
}

int32_t ApplyColorKeyRgb565(const LColorKey& key, LImageBuffer& image) {
  return KeyRows(image, kPixelRgb565, 2, [&key](uint8_t* p) {
    uint8_t source[4] = {0, 0, 0, 255};
    Widen565(Load16(p), source);
    uint8_t out[4] = {0, 0, 0, 0};
    key.KeyPixel(source, out);
    Store16(p, uint32_t(out[1] >> 2) << 5 | (out[0] >> 3) | uint32_t(out[2] >> 3) << 11);
  });
}

int32_t ApplyColorKeyArgb1555(const LColorKey& key, LImageBuffer& image) {
  return KeyRows(image, kPixelArgb1555, 2, [&key](uint8_t* p) {
    const uint32_t x = Load16(p);
    uint8_t source[4] = {0, 0, 0, uint8_t((x & 0x8000) ? 255 : 0)};
    Widen555(x, source);
    uint8_t out[4] = {0, 0, 0, 255};
    key.KeyPixel(source, out);
    // A keyed alpha of 128 or more sets bit 15 and 127 or less clears it, so the soft band is cut
    // to on or off.
    Store16(p, Pack555(out) | uint32_t(out[3] >> 7) << 15);
  });
}

int32_t ApplyColorKeyRgb555(const LColorKey& key, LImageBuffer& image) {
  return KeyRows(image, kPixelRgb555, 2, [&key](uint8_t* p) {
    const uint32_t x = Load16(p);
    uint8_t source[4] = {0, 0, 0, 255};
    Widen555(x, source);
    uint8_t out[4] = {0, 0, 0, 0};
    key.KeyPixel(source, out);
    Store16(p, Pack555(out) | (x & 0x8000));
  });
}

int32_t ApplyColorKey(const LColorKey& key, LImageBuffer& image) {
  switch (image.format) {
    case kPixelBgra32:
      return ApplyColorKeyBgra32(key, image);
    case kPixelRgba32:
      return ApplyColorKeyRgba32(key, image);
    case kPixelBgr24:
      return ApplyColorKeyBgr24(key, image);
    case kPixelRgb565:
      return ApplyColorKeyRgb565(key, image);
    case kPixelArgb1555:
      return ApplyColorKeyArgb1555(key, image);
    case kPixelRgb555:
      return ApplyColorKeyRgb555(key, image);
    default:
      return 2;
  }
}
