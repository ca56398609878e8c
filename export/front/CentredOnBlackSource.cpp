/*
 * Brings frames to one fixed size without scaling: larger pictures lose their edges, smaller ones
 * get black bars. The factory decides once whether a node is needed and puts a pixel format
 * conversion upstream for formats that cannot be cut. ReadFrame pulls into scratch_, hands a frame
 * of the right size on by moving it, and otherwise copies the centred overlap into a newly
 * prepared frame. A failed copy turns the node null, which lets a reader tell a breakdown from the
 * end of the stream.
 */
#include "export/front/CentredOnBlackSource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "render/PixelFormatSource.h"

namespace {

bool CanCut(int32_t format) {
  return IsI420PixelFormat(format) || (format >= kPixelBgra32 && format <= kPixelRgbx32);
}

// One plane: rows and bytes of the overlap, centred both ways.
void CopyPlane(uint8_t* to, uint64_t toStride, int32_t toW, int32_t toH, const uint8_t* from, uint64_t fromStride,
               int32_t fromW, int32_t fromH, int32_t bytes, int32_t dx, int32_t dy) {
  int32_t w = std::min(toW, fromW);
  int32_t h = std::min(toH, fromH);
  // A positive offset is a bar in the destination, a negative one a cut from the source. Going
  // from 1280 to 1920 wide, dx is 320 and writing starts at column 320; from 1920 to 1280 it is
  // -320 and reading starts there instead.
  int32_t toX = dx > 0 ? dx : 0, fromX = dx < 0 ? -dx : 0;
  int32_t toY = dy > 0 ? dy : 0, fromY = dy < 0 ? -dy : 0;
  for (int32_t r = 0; r < h; ++r)
    std::memcpy(to + static_cast<uint64_t>(toY + r) * toStride + static_cast<uint64_t>(toX) * bytes,
                from + static_cast<uint64_t>(fromY + r) * fromStride + static_cast<uint64_t>(fromX) * bytes,
                static_cast<size_t>(w) * bytes);
}

}  // namespace

bool CopyCentredOnBlack(LImageBuffer& destination, const LImageBuffer& source) {
  if (destination.format != source.format || !CanCut(source.format)) return false;
  LImageBuffer& from = const_cast<LImageBuffer&>(source);
  if (!from.EnsureCpuMemory() || !destination.EnsureCpuMemory()) return false;
  // The bars are whatever the copy leaves uncovered, so the black has to go in first.
  destination.FillOpaqueBlack();
  int32_t dx = (destination.width - source.width) / 2;
  int32_t dy = (destination.height - source.height) / 2;
  if (IsI420PixelFormat(source.format)) {
    // A chroma sample covers two pixels each way, so only even offsets keep luma and chroma
    // aligned: 3 becomes 2 and -3 becomes -4, which moves chroma by 1 and -2.
    dx &= ~1;
    dy &= ~1;
    CopyPlane(destination.GetBits(), destination.stride0, destination.width, destination.height, from.GetBits(),
              from.stride0, from.width, from.height, 1, dx, dy);
    int32_t cw = (destination.width + 1) / 2, ch = (destination.height + 1) / 2;
    int32_t sw = (from.width + 1) / 2, sh = (from.height + 1) / 2;
    CopyPlane(destination.GetPlane1Bits(), destination.stride1, cw, ch, from.GetPlane1Bits(), from.stride1, sw, sh, 1,
              dx / 2, dy / 2);
    CopyPlane(destination.GetPlane2Bits(), destination.stride2, cw, ch, from.GetPlane2Bits(), from.stride2, sw, sh, 1,
              dx / 2, dy / 2);
    return true;
  }
  int32_t bytes = static_cast<int32_t>(PackedRowBytes(source.format, 64) / 64);
  CopyPlane(destination.GetBits(), destination.stride0, destination.width, destination.height, from.GetBits(),
            from.stride0, from.width, from.height, bytes, dx, dy);
  return true;
}

LCentredOnBlackSource::LCentredOnBlackSource(const LFrameSourcePtr& upstream, int32_t width, int32_t height)
    : LFrameFilter(upstream) {
  format.image.Set(format.image.format, width, height);
}

bool LCentredOnBlackSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, scratch_, waitMs)) return false;
  if (scratch_.buffer.width == format.image.width && scratch_.buffer.height == format.image.height) {
    frame.MoveFrom(scratch_);
    return true;
  }
  LImageFormat out = scratch_.buffer;
  out.Set(scratch_.buffer.format, format.image.width, format.image.height);
  frame.Prepare(out, scratch_.time, true);
  frame.flags = scratch_.flags;
  if (!CopyCentredOnBlack(frame.buffer, scratch_.buffer)) {
    BecomeNull(kFrameNullConversion);
    return false;
  }
  return true;
}

LFrameSourcePtr CreateCentredOnBlackFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height) {
  if (source->IsNull()) return source;
  const LImageFormat& f = source->format.image;
  if (f.width == width && f.height == height) return source;
  LFrameSourcePtr upstream = source;
  // CopyCentredOnBlack refuses these formats and the node would go null on its first cut, so they
  // are converted before they reach it.
  if (!CanCut(f.format)) upstream = CreatePixelFormatSource(source, kPixelBgra32);
  LCentredOnBlackSource* node = new (std::nothrow) LCentredOnBlackSource(upstream, width, height);
  if (!node) ReportAllocationFailure();
  return LFrameSourcePtr(node);
}
