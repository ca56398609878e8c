/*
 * Copies a rectangle between two images after clipping it to both. Images of one format are copied
 * row by row with memcpy, while differing formats go to ConvertImageRect with the same clipped
 * rectangles. Cancellation is tested before and after the clipping; the memcpy path does not ask
 * again once it has started.
 */
#include "image/RectCopy.h"

#include <cstring>

#include "base/media/PixelSizes.h"
#include "base/threads/ProgressSink.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBlend.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "image/PackedRectConvert.h"

namespace {

// A size of 0xFFFFFFFF or more counts as 0, so no row passes the bounds test in CopyImageRect.
uint64_t CountedSize(uint64_t size) { return size >= 0xFFFFFFFFull ? 0 : size; }

}  // namespace

int32_t CopyImageRect(LProgressSink& sink, const LImageBuffer& source, LImageBuffer& destination, int32_t dstX,
                      int32_t dstY, int32_t srcX, int32_t srcY, int32_t width, int32_t height) {
  if (!source.IsValid() || !destination.IsValid()) return 2;
  if (source.format > kPixelRgbx32 || destination.format > kPixelRgbx32) return 2;
  if (sink.IsCancelled()) return 1;
  LClippedRect c;
  const bool overlap = ClipImageRect(c, source.width, source.height, destination.width, destination.height, dstX,
                                     dstY, srcX, srcY, width, height);
  if (sink.IsCancelled()) return 1;
  if (!overlap) return 0;
  if (sink.IsCancelled()) return 1;
  if (source.format == destination.format) {
    // Copying within one image is refused, since the two rectangles could overlap and memcpy does
    // not allow that.
    if (&source == &destination) return 2;
    const uint8_t* s = ImagePlane(source, 0);
    if (!s) s = const_cast<LImageBuffer&>(source).GetBits();
    uint8_t* d = destination.GetBits();
    if (!s || !d) return 2;
    const uint64_t bpp = uint64_t(BytesPerPixel(source.format));
    const uint64_t bytes = bpp * uint64_t(c.width);
    const uint64_t sourceSize = CountedSize(source.GetDataSize());
    const uint64_t destinationSize = CountedSize(destination.GetDataSize());
    // Stops at the first row that would pass the end of either store; the rows before it stay
    // copied and the result is still 0.
    for (int32_t y = 0; y < c.height; ++y) {
      // Byte offset of the row's first pixel: for BGR24 with sx 10, sy 2 and a stride of 400, row
      // 0 starts at 30 + 800 = 830.
      const uint64_t from = uint64_t(c.sx) * bpp + uint64_t(c.sy + y) * source.stride0;
      const uint64_t to = uint64_t(c.dx) * bpp + uint64_t(c.dy + y) * destination.stride0;
      // The whole row must lie inside both stores, not only its start.
      if (from + bytes > sourceSize || to + bytes > destinationSize) break;
      std::memcpy(d + to, s + from, bytes);
    }
    return 0;
  }
  // Refused only as the source of a conversion; a copy between two images of this format has
  // already returned above.
  if (source.format == kPixelOpaque32) return 2;
  const LImageRect to{c.dx, c.dy, c.dx + c.width, c.dy + c.height};
  const LImageRect from{c.sx, c.sy, c.sx + c.width, c.sy + c.height};
  return ConvertImageRect(sink, destination, const_cast<LImageBuffer&>(source), to, from);
}

int32_t CopyImageRect(const LImageBuffer& source, LImageBuffer& destination, int32_t dstX, int32_t dstY, int32_t srcX,
                      int32_t srcY, int32_t width, int32_t height) {
  LSilentProgressSink sink;
  return CopyImageRect(sink, source, destination, dstX, dstY, srcX, srcY, width, height);
}
