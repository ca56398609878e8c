#include "render/StereoLayoutSource.h"

#include <cstring>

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

bool IsPacked(int32_t layout) { return layout >= 2 && layout <= 5; }

// Packed layout to packed layout: each view's rows go straight from the
// source into their place in the output (the split and the join in one
// copy, into the caller's buffer when it fits). Views are the source's
// halves as the split takes them: the first half-width columns or half-height
// rows, and the same count from the middle on.
bool RelayPackedViews(int32_t sourceLayout, int32_t outputLayout, const LImageBuffer& source,
                      LImageBuffer& output) {
  const bool sideBySide = sourceLayout == 2 || sourceLayout == 3;
  const int32_t vw = sideBySide ? source.width / 2 : source.width;
  const int32_t vh = sideBySide ? source.height : source.height / 2;
  if (vw < 1 || vh < 1) return false;
  const bool outSideBySide = outputLayout == 2 || outputLayout == 3;
  output.Allocate(LImageFormat(kPixelBgra32, outSideBySide ? vw * 2 : vw, outSideBySide ? vh : vh * 2));
  if (!output.IsValid() || !output.EnsureCpuMemory()) return false;
  const uint8_t* src = ImagePlane(source, 0);
  if (!src) return false;
  const size_t rowBytes = static_cast<size_t>(vw) * 4;
  // Source offsets of the left and right views, output offsets likewise.
  const uint8_t* firstView = src;
  const uint8_t* secondView = sideBySide ? src + rowBytes : src + static_cast<size_t>(vh) * source.stride0;
  const bool sourceLeftFirst = sourceLayout == 3 || sourceLayout == 5;
  const uint8_t* leftSrc = sourceLeftFirst ? firstView : secondView;
  const uint8_t* rightSrc = sourceLeftFirst ? secondView : firstView;
  uint8_t* dst = output.GetBits();
  uint8_t* firstPlace = dst;
  uint8_t* secondPlace = outSideBySide ? dst + rowBytes : dst + static_cast<size_t>(vh) * output.stride0;
  const bool outputLeftFirst = outputLayout == 3 || outputLayout == 5;
  uint8_t* leftDst = outputLeftFirst ? firstPlace : secondPlace;
  uint8_t* rightDst = outputLeftFirst ? secondPlace : firstPlace;
  for (int32_t y = 0; y < vh; ++y) {
    std::memcpy(leftDst + y * output.stride0, leftSrc + y * source.stride0, rowBytes);
    std::memcpy(rightDst + y * output.stride0, rightSrc + y * source.stride0, rowBytes);
  }
  return true;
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
  int32_t laidW = current_.buffer.width, laidH = current_.buffer.height;
  LaidOutSize(source_, output_, &laidW, &laidH);
  if (IsPacked(source_) && IsPacked(output_) && laidW == format.image.width && laidH == format.image.height) {
    if (!current_.buffer.EnsureCpuMemory() || !RelayPackedViews(source_, output_, current_.buffer, frame.buffer)) {
      frame.buffer.Reset();
      return false;
    }
    frame.time = current_.time;
    frame.flags = current_.flags;
    return true;
  }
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
