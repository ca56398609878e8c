#include "render/StereoLayoutSource.h"

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageScaling.h"
#include "frame/PixelFormat.h"
#include "image/layout/StereoFrames.h"
#include "render/PixelFormatSource.h"

namespace {

bool IsLayout(int32_t layout) { return layout >= 0 && layout <= 7; }

// The frame size a source size gives: one view of the source layout, then
// two views side by side or stacked for the output layout.
void LaidOutSize(int32_t sourceLayout, int32_t outputLayout, int32_t* w, int32_t* h) {
  if (sourceLayout == 2 || sourceLayout == 3) *w /= 2;
  if (sourceLayout == 4 || sourceLayout == 5) *h /= 2;
  if (outputLayout == 2 || outputLayout == 3) *w *= 2;
  if (outputLayout == 4 || outputLayout == 5) *h *= 2;
}

}  // namespace

LStereoLayoutSource::LStereoLayoutSource(const LFrameSourcePtr& source, int32_t sourceLayout, int32_t outputLayout,
                                         bool keepSize)
    : LFrameFilter(CreatePixelFormatSource(source, kPixelBgra32)),
      output_(outputLayout),
      source_(sourceLayout),
      keepSize_(keepSize) {
  if (!IsLayout(sourceLayout) || !IsLayout(outputLayout)) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  if (!keepSize && sourceLayout != outputLayout) {
    int32_t w = format.image.width, h = format.image.height;
    LaidOutSize(sourceLayout, outputLayout, &w, &h);
    format.image.Set(format.image.format, w, h);
  }
}

bool LStereoLayoutSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (nullKind != kFrameNullNone || !ReadUpstreamFrame(sink, current_, waitMs)) return false;
  LStereoSettings settings;
  settings.input = source_;
  settings.output = output_;
  LImageBuffer left, right;
  if (source_ == 0 || source_ == 1) {
    // One picture a frame: the pair is the current frame and the one before.
    if (!held_.buffer.IsValid()) {
      if (!held_.CopyFrom(current_)) return false;
      // A source of one frame (a still) pairs that frame with itself rather
      // than giving nothing at all.
      if (!ReadUpstreamFrame(sink, current_, waitMs) && !current_.CopyFrom(held_)) return false;
    }
    if (!current_.buffer.EnsureCpuMemory() || !held_.buffer.EnsureCpuMemory()) return false;
    if (!SynthesizeStereoPair(settings, current_.buffer, held_.buffer, left, right)) return false;
    held_.buffer.Reset();
    if (!held_.CopyFrom(current_)) return false;
  } else {
    if (!current_.buffer.EnsureCpuMemory()) return false;
    if (!SplitStereoFrame(settings, current_.buffer, left, right)) return false;
  }
  LImageBuffer composed;
  LImageBuffer* result = &composed;
  if (output_ == 0) result = &right;
  else if (output_ == 1) result = &left;
  else if (!JoinStereoFrame(settings, composed, left, right)) return false;
  frame.buffer.Reset();
  if (result->width != format.image.width || result->height != format.image.height) {
    frame.buffer.Allocate(LImageFormat(result->format, format.image.width, format.image.height));
    if (!frame.buffer.IsValid() || !ScaleImageToSize(frame.buffer, *result)) return false;
  } else {
    frame.buffer.MoveFrom(*result);
  }
  frame.time = current_.time;
  frame.flags = current_.flags;
  return true;
}

bool LStereoLayoutSource::Seek(int64_t timeMs) {
  if (!LFrameFilter::Seek(timeMs)) return false;
  held_.buffer.Reset();
  return true;
}

bool LStereoLayoutSource::SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) {
  if (!LFrameFilter::SeekWithMargin(timeMs, beforeMs, afterMs)) return false;
  held_.buffer.Reset();
  return true;
}

LFrameSourcePtr CreateStereoLayoutSource(const LFrameSourcePtr& source, int32_t sourceLayout, int32_t outputLayout,
                                         bool keepSize) {
  if (source->IsNull()) return source;
  LFrameSourcePtr node(CheckedNew<LStereoLayoutSource>(source, sourceLayout, outputLayout, keepSize));
  return node->IsNull() ? source : node;
}
