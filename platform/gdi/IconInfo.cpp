/*
 * Splits an icon's surface into two new bitmaps of its size: the color bitmap gets the pixels
 * unchanged, the mask is worked out from their alpha. Both are written straight into their memory,
 * then announced to cairo. On success the two handles pass to the caller; on failure both are
 * deleted and the output stays untouched.
 */
#include "platform/gdi/IconInfo.h"

#include <cstring>

#include "platform/gdi/GdiInternal.h"

bool PlatformGetIconInfo(PlatformGdiObject icon, LIconInfo* out) {
  auto* record = GdiGet<LGdiIconRecord>(icon, kGdiObjectIcon);
  if (!record || !record->surface || !out) return false;
  cairo_surface_flush(record->surface);
  const int32_t width = cairo_image_surface_get_width(record->surface);
  const int32_t height = cairo_image_surface_get_height(record->surface);
  const int64_t stride = cairo_image_surface_get_stride(record->surface);
  const uint8_t* pixels = cairo_image_surface_get_data(record->surface);
  uint8_t* colorBits = nullptr;
  uint8_t* maskBits = nullptr;
  PlatformGdiObject color = PlatformCreateDibSection(width, height, &colorBits);
  PlatformGdiObject mask = PlatformCreateDibSection(width, height, &maskBits);
  LBitmapFacts facts;
  if (!pixels || !color || !mask || !colorBits || !maskBits || !PlatformGetBitmapFacts(color, &facts)) {
    if (color) PlatformDeleteObject(color);
    if (mask) PlatformDeleteObject(mask);
    return false;
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = pixels + stride * y;
    std::memcpy(colorBits + facts.stride * y, in, static_cast<size_t>(width) * 4);
    uint8_t* m = maskBits + facts.stride * y;
    for (int32_t x = 0; x < width; ++x, m += 4) {
      // Only alpha 0 counts as transparent and turns white; a faint alpha of 1 already gives
      // black.
      const uint8_t shade = in[4 * x + 3] ? 0 : 0xFF;
      m[0] = m[1] = m[2] = shade;
      m[3] = 0xFF;
    }
  }
  for (PlatformGdiObject made : {color, mask}) {
    auto* b = GdiGet<LGdiBitmapRecord>(made, kGdiObjectBitmap);
    // Cairo must be told that the pixels changed behind its back, or it may draw stale content.
    cairo_surface_mark_dirty(b->surface);
  }
  out->color = color;
  out->mask = mask;
  return true;
}
