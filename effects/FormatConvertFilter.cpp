/*
 * Converts the frames a node hands on to one pixel format. MakeBgraConverter builds the filter and
 * sets BGRA32 before handing it out, and each ReadFrame pulls one upstream frame and replaces its
 * buffer when the format differs.
 */
#include "effects/FormatConvertFilter.h"

#include "base/containers/CheckedAlloc.h"

LFormatConvertFilter::LFormatConvertFilter(const LFrameSourcePtr& upstream) : LFrameFilter(upstream) {}

void LFormatConvertFilter::SetPixelFormat(int32_t pixelFormat) {
  const LVideoFormat& from = upstream->format;
  format.image.Set(pixelFormat, from.image.width, from.image.height);
  format.frameRate = from.frameRate;
}

bool LFormatConvertFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (nullKind != kFrameNullNone) return false;
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  if (frame.buffer.format == format.image.format) return true;
  LImageFormat f;
  // Size and aspect come from this frame, not from the node's format, so a frame that differs from
  // the announced size keeps its own.
  f.Set(format.image.format, frame.buffer.width, frame.buffer.height);
  f.aspectNum = frame.buffer.aspectNum;
  f.aspectDen = frame.buffer.aspectDen;
  LImageBuffer converted;
  converted.Allocate(f);
  if (!converted.IsValid() || !converted.ConvertFrom(frame.buffer)) {
    BecomeNull(kFrameNullConversion);
    return false;
  }
  frame.buffer.MoveFrom(converted);
  return true;
}

LFrameSourcePtr MakeBgraConverter(const LFrameSourcePtr& upstream) {
  auto* converter = CheckedNew<LFormatConvertFilter>(upstream);
  if (!converter) return LFrameSourcePtr();
  LFrameSourcePtr handle(converter);
  converter->SetPixelFormat(kPixelBgra32);
  return handle;
}
