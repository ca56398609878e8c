/*
 * Decodes a PNG held in memory into a new DIB section that the caller owns.
 * PlatformLoadBitmapResource finds the bytes and passes them to PlatformLoadPngBitmap, where cairo
 * pulls them through ReadPng and the decoded picture is painted into the section's pixels.
 */
#include "platform/gdi/PngBitmap.h"

#include <cairo.h>

#include <cstring>

#include "platform/Resources.h"

namespace {

// The position never passes the size, so size - at cannot wrap.
struct LPngReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// A request is met in full or fails without moving the position, so a truncated PNG ends as a read
// error.
cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* in = static_cast<LPngReader*>(closure);
  if (in->size - in->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, in->data + in->at, length);
  in->at += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PlatformGdiObject PlatformLoadPngBitmap(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return 0;
  LPngReader reader{data, size, 0};
  // Cairo returns a surface object even on failure, so its status is tested and it is destroyed on
  // both paths.
  cairo_surface_t* png = cairo_image_surface_create_from_png_stream(&ReadPng, &reader);
  PlatformGdiObject bitmap = 0;
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
    const int32_t w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    uint8_t* bits = nullptr;
    bitmap = PlatformCreateDibSection(w, h, &bits);
    LBitmapFacts facts;
    if (bitmap && bits && PlatformGetBitmapFacts(bitmap, &facts)) {
      // Drawn onto the section's own surface: cairo keeps the premultiplied
      // BGRA rows a DIB section holds, whatever format the PNG had.
      cairo_surface_t* target =
          cairo_image_surface_create_for_data(bits, CAIRO_FORMAT_ARGB32, w, h, static_cast<int32_t>(facts.stride));
      cairo_t* cr = cairo_create(target);
      // SOURCE replaces the section's pixels, alpha included, instead of blending over them.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr, png, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      // Destroying the surface leaves the pixel memory alone; that stays with the section.
      cairo_surface_destroy(target);
    }
  }
  cairo_surface_destroy(png);
  return bitmap;
}

PlatformGdiObject PlatformLoadBitmapResource(int32_t id) {
  for (uint16_t type : {RT_BITMAP, RT_RCDATA}) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (PlatformFindResource(type, id, &data, &size)) {
      // A resource that does not decode does not end the search; the next type is still tried.
      if (PlatformGdiObject bitmap = PlatformLoadPngBitmap(data, size)) return bitmap;
    }
  }
  return 0;
}
