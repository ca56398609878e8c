/*
 * Turns an image buffer into plane pointers and strides that pixel loops can walk. It brings the
 * pixels to CPU memory, then checks each plane the format uses before reporting success. On
 * failure the planes may be partly filled, so callers must test the result before using them.
 */
#include "frame/ImagePlanes.h"

#include "base/media/PixelSizes.h"
#include "frame/ImageBuffer.h"

bool GetImagePlanes(LImagePlanes& p, LImageBuffer& b) {
  p = LImagePlanes{};
  if (!b.IsValid() || !b.EnsureCpuMemory()) return false;
  uint64_t w = static_cast<uint64_t>(b.width);
  uint64_t h = static_cast<uint64_t>(b.height);
  uint64_t cw = (w + 1) >> 1;
  uint64_t ch = (h + 1) >> 1;
  p.format = b.format;
  p.width = b.width;
  p.height = b.height;
  p.chromaWidth = static_cast<int64_t>(cw);
  p.chromaRows = static_cast<int64_t>(ch);
  p.plane[0] = const_cast<uint8_t*>(ImagePlane(b, 0));
  p.stride[0] = b.stride0;
  if (!p.plane[0]) return false;
  if (!IsPlanarPixelFormat(b.format)) {
    uint64_t bits = SaturatingMul(w, static_cast<uint64_t>(BitsPerPixel(b.format)));
    // Zero bits means the format has no known pixel size, so no row length could be checked.
    if (bits == 0 || b.stride0 < (bits + 7) / 8) return false;
  } else {
    // ChromaRows may return a stored plane1Height, which can be smaller than this height needs.
    if (b.stride0 < w || static_cast<uint64_t>(b.ChromaRows()) < ch) return false;
    p.plane[1] = const_cast<uint8_t*>(ImagePlane(b, 1));
    p.stride[1] = b.stride1;
    if (!p.plane[1]) return false;
    if (b.format == kPixelNv12) {
      // Each pair takes two bytes: width 5 has 3 pairs and needs 6.
      if (b.stride1 < 2 * cw) return false;
    } else {
      p.plane[2] = const_cast<uint8_t*>(ImagePlane(b, 2));
      p.stride[2] = b.stride2;
      if (!p.plane[2] || b.stride1 < cw || b.stride2 < cw) return false;
    }
  }
  // Our own blocks know their size: a layout that would reach past one is
  // refused here rather than written past later.
  if (b.store->kind == kImageStoreHeap && b.planeTable == 0 &&
      static_cast<const LImageMemory*>(b.store)->capacity < b.GetDataSize()) {
    return false;
  }
  return true;
}

bool GetImagePlanesForRead(LImagePlanes& p, const LImageBuffer& b) {
  // The const is cast away because fetching the pixels may change the buffer's store; callers must
  // treat the planes as read-only.
  return GetImagePlanes(p, const_cast<LImageBuffer&>(b));
}
