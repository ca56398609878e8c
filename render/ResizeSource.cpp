/*
 * Scales frames to a fixed size and plans the row layout that goes with it.
 * CreateResizedFrameSource settles the size and pixel format, converting the input where needed,
 * and ResizeTargetFormat works out the row lengths. LResizeSource then reads each upstream frame
 * into its scratch frame and scales it into the caller's, keeping the pixel format the frame
 * arrived in.
 */
#include "render/ResizeSource.h"

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageScaling.h"
#include "frame/NullFrameSource.h"
#include "render/PixelFormatSource.h"

namespace {

uint64_t Align16(uint64_t v) { return (v + 15) & ~uint64_t{15}; }

// Relies on the YUV constants forming one unbroken range from YUY2 to NV12.
bool IsYuvFormat(int32_t f) { return f >= kPixelYuy2 && f <= kPixelNv12; }

}  // namespace

LVideoFormat ResizeTargetFormat(const LVideoFormat& source, int32_t pixelFormat, int32_t width, int32_t height) {
  LVideoFormat target = source;
  LImageFormat& f = target.image;
  f.Set(pixelFormat, width, height);
  if (IsPlanarPixelFormat(pixelFormat)) {
    // For I420 at width 100, luma rows take 112 bytes and each chroma row 50, rounded up to 64.
    // NV12 has a single interleaved chroma plane, so its rows take 112 and the third plane gets 0.
    uint64_t chroma = pixelFormat == kPixelNv12 ? Align16((static_cast<uint64_t>(width) + 1) & ~uint64_t{1})
                                                : Align16((static_cast<uint64_t>(width) + 1) >> 1);
    f.SetPlaneRowBytes(Align16(static_cast<uint64_t>(width)), chroma, pixelFormat == kPixelNv12 ? 0 : chroma);
  } else {
    f.rowBytes0 = Align16(f.rowBytes0 ? f.rowBytes0 : PackedRowBytes(pixelFormat, width));
  }
  return target;
}

LResizeSource::LResizeSource(const LFrameSourcePtr& upstream, const LVideoFormat& target) : LFrameFilter(upstream) {
  // Without a usable GPU the target stays as asked; the GPU devices decline
  // on this platform, so no texture format is chosen here.
  format = target;
}

bool LResizeSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  const LImageFormat& target = format.image;
  if (target.format == kPixelNone || target.width < 1 || target.height < 1) {
    BecomeNull(kFrameNullUnusable);
    format.image.width = format.image.height = 0;
    return false;
  }
  if (!ReadUpstreamFrame(sink, scratch_, waitMs)) return false;
  if (scratch_.buffer.width == target.width && scratch_.buffer.height == target.height) {
    frame.MoveFrom(scratch_);
    return true;
  }
  LImageFormat out = target;
  out.format = scratch_.buffer.format;
  out.Set(scratch_.buffer.format, target.width, target.height);
  // The target's row length fits only its own pixel format; for a frame in another format it is
  // cleared and the layout worked out afresh.
  if (out.format != target.format) out.rowBytes0 = 0, out.UpdateLayout();
  frame.buffer.Reset();
  frame.buffer.Allocate(out, out.rowBytes0, out.rowBytes1, out.rowBytes2);
  // If the planned row lengths cannot be allocated, the second try leaves them to the buffer.
  if (!frame.buffer.IsValid()) frame.buffer.Allocate(out);
  if (!frame.buffer.IsValid()) return false;
  if (!ScaleImageToSize(frame.buffer, scratch_.buffer)) return false;
  if (!frame.buffer.IsValid()) {
    BecomeNull(kFrameNullUnusable);
    return false;
  }
  frame.time = scratch_.time;
  frame.flags = scratch_.flags;
  return true;
}

LFrameSourcePtr CreateResizedFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height,
                                         bool highQuality) {
  int32_t pf = source->format.image.format;
  if (IsYuvFormat(pf)) {
    // Odd YUV sizes go up to the next even one, 101 to 102; 0 stays 0 and is caught below.
    width += width & 1;
    height += height & 1;
  }
  if (width <= 0 || height <= 0) return LFrameSourcePtr(CheckedNew<LNullFrameSource>(kFrameNullEmptySize));
  LFrameSourcePtr input = source;
  if (pf == kPixelYuy2) input = CreatePixelFormatSource(source, kPixelI420);
  if (highQuality && pf == kPixelRgba32) input = CreatePixelFormatSource(source, kPixelBgra32);
  // Read from input, not source, since a conversion may just have changed the pixel format.
  LVideoFormat target = ResizeTargetFormat(input->format, input->format.image.format, width, height);
  auto* node = CheckedNew<LResizeSource>(input, target);
  if (node) node->highQuality = highQuality;
  return LFrameSourcePtr(node);
}
