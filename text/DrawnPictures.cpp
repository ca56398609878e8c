/*
 * Turns a cairo paint callback into a PNG resource by painting on a surface in memory, converting
 * its pixels to straight alpha, encoding them and adding the bytes under the id.
 */
#include "text/DrawnPictures.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "image/still/ImageMemory.h"
#include "platform/Resources.h"

bool AddDrawnPicture(int32_t id, int32_t width, int32_t height, const std::function<void(_cairo*)>& paint) {
  const uint8_t* existing = nullptr;
  size_t size = 0;
  // An id already in use counts as success, and paint is not called.
  if (PlatformFindResource(RT_RCDATA, id, &existing, &size)) return true;
  if (width < 1 || height < 1) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  paint(cr);
  cairo_destroy(cr);
  // Cairo may hold back drawing; the flush completes it before the pixels are read directly.
  cairo_surface_flush(surface);
  LImageBuffer image;
  bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && image.Create(width, height, kPixelBgra32);
  if (ok) {
    // Cairo keeps premultiplied pixels; PNG wants straight ones.
    const uint8_t* from = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint8_t* to = image.GetBits();
    for (int32_t y = 0; y < height && to; ++y) {
      const uint8_t* s = from + static_cast<ptrdiff_t>(y) * stride;
      uint8_t* d = to + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(image.stride0);
      for (int32_t x = 0; x < width; ++x, s += 4, d += 4) {
        const uint32_t a = s[3];
        // Divides by alpha with rounding: a stored 64 at alpha 128 becomes (64 * 255 + 64) / 128 =
        // 128. Alpha 0 gives 0 and avoids the division.
        for (int c = 0; c < 3; ++c) d[c] = a ? static_cast<uint8_t>(std::min<uint32_t>(255, (s[c] * 255u + a / 2) / a)) : 0;
        d[3] = static_cast<uint8_t>(a);
      }
    }
  }
  cairo_surface_destroy(surface);
  if (!ok) return false;
  LStringA block;
  EncodeImageAsPng(image, block);
  if (!block.data || block.length == 0) return false;
  // When adding fails, the id may still hold a picture by now, which is what the caller asks for.
  return PlatformAddResource(RT_RCDATA, id, std::vector<uint8_t>(block.data, block.data + block.length)) ||
         PlatformFindResource(RT_RCDATA, id, &existing, &size);
}
