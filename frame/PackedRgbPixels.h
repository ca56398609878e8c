// Reading and writing one pixel of a packed RGB layout as 8-bit R, G, B, A,
// and the plain row converter built from them; shared by the packed-RGB
// converters, their SIMD twins' row ends and the RGB-to-YUV families.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "frame/PixelFormat.h"

struct LRgba {
  uint32_t r, g, b, a;
};


// A 5-bit channel widens by repeating its top bits, so 0 stays 0 and 31 becomes 255.
inline uint32_t Widen5(uint32_t c) { return (c << 3) | (c >> 2); }
inline uint32_t Widen6(uint32_t c) { return (c << 2) | (c >> 4); }

template <LPixelFormat F>
constexpr size_t kPackedBytes = F == kPixelBgr24 || F == kPixelRgb24                                 ? 3
                                : F == kPixelRgb565 || F == kPixelArgb1555 || F == kPixelRgb555 ? 2
                                                                                                   : 4;

// Source alpha: the alpha byte, the ARGB1555 bit as 0 or 255, else 255.
template <LPixelFormat F>
inline LRgba LoadPixel(const uint8_t* p) {
  if constexpr (F == kPixelBgra32) return {p[2], p[1], p[0], p[3]};
  if constexpr (F == kPixelBgr24 || F == kPixelBgrx32) return {p[2], p[1], p[0], 255};
  if constexpr (F == kPixelRgba32) return {p[0], p[1], p[2], p[3]};
  if constexpr (F == kPixelRgb24 || F == kPixelRgbx32) return {p[0], p[1], p[2], 255};
  if constexpr (F == kPixelRgb565) {
    uint32_t v = LoadLE16(p);
    return {Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31), 255};
  }
  if constexpr (F == kPixelArgb1555 || F == kPixelRgb555) {
    uint32_t v = LoadLE16(p);
    uint32_t a = F == kPixelRgb555 ? 255 : (v & 0x8000 ? 255 : 0);
    return {Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31), a};
  }
}

// Narrowing keeps the top bits. RGB555 keeps the destination's bit 15,
// BGRX32 and RGBX32 their fourth byte; ARGB1555 takes the top bit of the alpha byte.
template <LPixelFormat F>
inline void StorePixel(uint8_t* p, const LRgba& c) {
  if constexpr (F == kPixelBgra32 || F == kPixelBgr24 || F == kPixelBgrx32) {
    p[0] = static_cast<uint8_t>(c.b);
    p[1] = static_cast<uint8_t>(c.g);
    p[2] = static_cast<uint8_t>(c.r);
    if constexpr (F == kPixelBgra32) p[3] = static_cast<uint8_t>(c.a);
  }
  if constexpr (F == kPixelRgba32 || F == kPixelRgb24 || F == kPixelRgbx32) {
    p[0] = static_cast<uint8_t>(c.r);
    p[1] = static_cast<uint8_t>(c.g);
    p[2] = static_cast<uint8_t>(c.b);
    if constexpr (F == kPixelRgba32) p[3] = static_cast<uint8_t>(c.a);
  }
  if constexpr (F == kPixelRgb565) StoreLE16(p, static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3));
  if constexpr (F == kPixelArgb1555) StoreLE16(p, static_cast<uint16_t>((c.a & 0x80) << 8 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3));
  if constexpr (F == kPixelRgb555) {
    StoreLE16(p, static_cast<uint16_t>((LoadLE16(p) & 0x8000) | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3));
  }
}

// The plain row converter of a pair: the per-pixel rule over width pixels,
// eight at a time and then the rest.
template <LPixelFormat S, LPixelFormat D>
void PackedRgbRow(uint8_t* dst, const uint8_t* src, size_t width) {
  constexpr size_t sb = kPackedBytes<S>;
  constexpr size_t db = kPackedBytes<D>;
  size_t x = 0;
  for (; x + 8 <= width; x += 8) {
    for (size_t k = 0; k < 8; ++k) StorePixel<D>(dst + (x + k) * db, LoadPixel<S>(src + (x + k) * sb));
  }
  for (; x < width; ++x) StorePixel<D>(dst + x * db, LoadPixel<S>(src + x * sb));
}
