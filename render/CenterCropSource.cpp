/*
 * Fits frames to a fixed size without scaling, cutting or padding around the centre. The factory
 * adds a node only when the declared size differs. The node's ReadFrame pulls into scratch_ and
 * either hands that frame on or allocates an output for PlaceCentred to fill. PlaceCentred works
 * out the overlap of the two pictures and gives it to CopyPlane, once for packed RGB and three
 * times for I420.
 */
#include "render/CenterCropSource.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"
#include "frame/PixelFormat.h"

namespace {

// Bytes per pixel of the packed RGB formats (0 to 9), 0 for the others.
int32_t BytesPerPixelOf(int32_t format) {
  if (format < kPixelBgra32 || format > kPixelRgbx32) return 0;
  return format == kPixelOpaque32 ? 4 : GetCursorPixelBytes(format);
}

// Copies the overlapping rows of one plane: the source offset by (sx, sy)
// samples, the target by (dx, dy); w x h samples of bpp bytes.
void CopyPlane(const uint8_t* src, uint64_t srcStride, uint8_t* dst, uint64_t dstStride, int32_t sx, int32_t sy,
               int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t bpp) {
  // Rows are copied one at a time because the two strides may differ.
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(dst + static_cast<uint64_t>(dy + y) * dstStride + static_cast<uint64_t>(dx) * bpp,
                src + static_cast<uint64_t>(sy + y) * srcStride + static_cast<uint64_t>(sx) * bpp,
                static_cast<size_t>(w) * bpp);
}

}  // namespace

bool PlaceCentred(const LImageBuffer& srcIn, LImageBuffer& dst) {
  LImageBuffer& src = const_cast<LImageBuffer&>(srcIn);
  const int32_t fmt = src.format;
  if (fmt != dst.format || !src.EnsureCpuMemory() || !dst.EnsureCpuMemory()) return false;
  const int32_t sw = src.width, sh = src.height;
  const int32_t dw = dst.width, dh = dst.height;
  // Clearing first means that only the overlap has to be written; the margins keep the cleared
  // value.
  dst.Clear();
  if (IsI420PixelFormat(fmt)) {
    // Even offsets keep the chroma sites in step.
    const int32_t sx = std::max(0, (sw - dw) / 2) & ~1, sy = std::max(0, (sh - dh) / 2) & ~1;
    // On each axis at least one of the two offsets is 0. A 640 wide source on a 646 wide target
    // gives (646 - 640) / 2 = 3, rounded down to dx 2, which leaves margins of 2 and 4.
    const int32_t dx = std::max(0, (dw - sw) / 2) & ~1, dy = std::max(0, (dh - sh) / 2) & ~1;
    const int32_t w = std::min(sw - sx, dw - dx), h = std::min(sh - sy, dh - dy);
    CopyPlane(src.GetBits(), src.stride0, dst.GetBits(), dst.stride0, sx, sy, dx, dy, w, h, 1);
    // Chroma planes have half the samples, rounded up for odd sizes, and the copy is also held to
    // what remains of each plane after its offset.
    const int32_t cw = std::min((w + 1) / 2, std::min(src.GetPlane1Width() - sx / 2, dst.GetPlane1Width() - dx / 2));
    const int32_t ch = std::min((h + 1) / 2, std::min((sh + 1) / 2 - sy / 2, (dh + 1) / 2 - dy / 2));
    CopyPlane(src.GetPlane1Bits(), src.stride1, dst.GetPlane1Bits(), dst.stride1, sx / 2, sy / 2, dx / 2, dy / 2, cw,
              ch, 1);
    CopyPlane(src.GetPlane2Bits(), src.stride2, dst.GetPlane2Bits(), dst.stride2, sx / 2, sy / 2, dx / 2, dy / 2, cw,
              ch, 1);
    return true;
  }
  const int32_t bpp = BytesPerPixelOf(fmt);
  if (bpp == 0) return false;
  // Packed pixels need no even offsets. A 1920 wide source in a 1280 wide target gives sx 320 and
  // dx 0, so columns 320 to 1599 are kept.
  const int32_t sx = std::max(0, (sw - dw) / 2), sy = std::max(0, (sh - dh) / 2);
  const int32_t dx = std::max(0, (dw - sw) / 2), dy = std::max(0, (dh - sh) / 2);
  CopyPlane(src.GetBits(), src.stride0, dst.GetBits(), dst.stride0, sx, sy, dx, dy, std::min(sw, dw),
            std::min(sh, dh), bpp);
  return true;
}

LCenterCropSource::LCenterCropSource(const LFrameSourcePtr& up, int32_t width, int32_t height) : LFrameFilter(up) {
  format.image.Set(format.image.format, width, height);
}

bool LCenterCropSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, scratch_, waitMs)) return false;
  const LImageFormat& in = scratch_.buffer;
  // The frame's own size decides here, not the size upstream declares, so frames of varying size
  // still come out at one size.
  if (in.width == format.image.width && in.height == format.image.height) {
    frame.MoveFrom(scratch_);
    return true;
  }
  LImageFormat out(in.format, format.image.width, format.image.height);
  frame.buffer.Allocate(out);
  if (!frame.buffer.IsValid() || !PlaceCentred(scratch_.buffer, frame.buffer)) return false;
  frame.time = scratch_.time;
  frame.flags = scratch_.flags;
  return true;
}

LFrameSourcePtr CreateCenterCropFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height) {
  if (width < 1 || height < 1) return LFrameSourcePtr();
  if (source->IsNull() ||
      (source->format.image.width == width && source->format.image.height == height))
    return source;
  return LFrameSourcePtr(CheckedNew<LCenterCropSource>(source, width, height));
}
