/*
 * Converts an image into a fresh buffer of another pixel format and, when asked, lays its
 * transparent pixels over a background colour. FlattenToBgr24 first lets ConvertedCopy fill the
 * BGR24 destination, then goes back to the source for the alpha that BGR24 cannot hold and
 * overwrites the affected pixels in place.
 */
#include "image/PixelCopies.h"

#include "frame/ImageBuffer.h"

bool ConvertedCopy(const LImageBuffer& source, LImageBuffer& destination, int32_t format) {
  LImageFormat layout = source.Format();
  layout.Set(format, source.width, source.height);
  destination.Allocate(layout);
  return destination.IsValid() && destination.ConvertFrom(source);
}

bool FlattenToBgr24(const LImageBuffer& source, LImageBuffer& destination, int32_t background) {
  if (!ConvertedCopy(source, destination, kPixelBgr24)) return false;
  const bool blends = source.format == kPixelBgra32 || source.format == kPixelRgba32;
  if (background == -1 || (!blends && source.format != kPixelArgb1555)) return true;
  const uint8_t* from = ImagePlane(source, 0);
  uint8_t* to = destination.GetBits();
  if (!from || !to) return false;
  const int32_t bg[3] = {background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF};
  // Source byte of blue, green and red.
  const int order[3] = {source.format == kPixelRgba32 ? 2 : 0, 1, source.format == kPixelRgba32 ? 0 : 2};
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* s = from + source.stride0 * static_cast<uint64_t>(y);
    uint8_t* d = to + destination.stride0 * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < source.width; ++x, d += 3) {
      if (!blends) {
        // ARGB1555: a pixel without its alpha bit shows the background.
        if (!(s[2 * x + 1] & 0x80)) {
          for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(bg[c]);
        }
        continue;
      }
      const uint8_t* p = s + 4 * x;
      for (int c = 0; c < 3; ++c) {
        // The factor 257 stretches alpha 0..255 to 0..65535, and the added 255 makes full alpha
        // give back the pixel exactly. Pixel 200 over background 100 with alpha 128 gives 100 *
        // 128 * 257 + 255 = 3289855, shifted to 50, so 150 is stored.
        d[c] = static_cast<uint8_t>(bg[c] + (((p[order[c]] - bg[c]) * p[3] * 257 + 255) >> 16));
      }
    }
  }
  return true;
}
