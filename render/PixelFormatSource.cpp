/*
 * Converts each upstream frame to the node's announced pixel format, reading into a scratch frame
 * first and handing on the result with the original time and flags.
 */
#include "render/PixelFormatSource.h"

#include "base/containers/CheckedAlloc.h"
#include "render/LayerBlend.h"

LPixelFormatSource::LPixelFormatSource(const LFrameSourcePtr& upstream, int32_t pixelFormat) : LFrameFilter(upstream) {
  format.image.Set(pixelFormat, format.image.width, format.image.height);
}

bool LPixelFormatSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, scratch_, waitMs)) return false;
  if (scratch_.buffer.format == format.image.format) {
    // This hands the scratch buffer itself to the caller, unlike the path below.
    frame.MoveFrom(scratch_);
    return true;
  }
  LImageBuffer converted;
  if (!ConvertLayer(converted, scratch_.buffer, format.image.format)) {
    // The node turns null here, so one frame that cannot be converted ends it as a source.
    BecomeNull(kFrameNullConversion);
    return false;
  }
  frame.buffer.MoveFrom(converted);
  frame.time = scratch_.time;
  frame.flags = scratch_.flags;
  // The upstream's buffer is kept for its next read.
  return true;
}

LFrameSourcePtr CreatePixelFormatSource(const LFrameSourcePtr& source, int32_t pixelFormat) {
  if (source->IsNull() || source->format.image.format == pixelFormat) return source;
  return LFrameSourcePtr(CheckedNew<LPixelFormatSource>(source, pixelFormat));
}
