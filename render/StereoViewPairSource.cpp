/*
 * Reads two views in step and packs them into one frame. ReadFrame fills a_ and b_, replaces a
 * missing view with the other, and leaves the packing to Compose, which works in CPU memory and
 * converts NV12 through I420 on the way in and out. A conversion failure turns the node null, and
 * later reads then stop at once.
 */
#include "render/StereoViewPairSource.h"

#include "base/containers/CheckedAlloc.h"
#include "frame/PixelFormat.h"
#include "image/layout/StereoFrames.h"

namespace {

// Brings a view into CPU memory in a format the composition handles.
bool BringToCpu(LImageBuffer& buffer) {
  if (!buffer.DownloadFromGpu() || !buffer.EnsureCpuMemory()) return false;
  if (buffer.format != kPixelNv12) return true;
  LImageBuffer planar;
  planar.Allocate(LImageFormat(kPixelI420, buffer.width, buffer.height));
  if (!planar.IsValid() || !planar.ConvertFrom(buffer)) return false;
  // The view is replaced after the conversion has succeeded, so a failure leaves its buffer as it
  // was.
  buffer.MoveFrom(planar);
  return true;
}

}  // namespace

LStereoViewPairSource::LStereoViewPairSource(const LFrameSourcePtr& second, const LFrameSourcePtr& first,
                                     int32_t outputLayout)
    : output_(outputLayout), first_(first), second_(second) {
  // Null views are turned away before the first view's format is read below.
  if (outputLayout < 0 || outputLayout > 7 || first->IsNull() || second->IsNull()) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  format = first->format;
  int32_t w = format.image.width, h = format.image.height;
  // Two views of 1920x1080 make 3840x1080 in layouts 2 and 3, and 1920x2160 in layouts 4 and 5.
  if (outputLayout == 2 || outputLayout == 3) w *= 2;
  if (outputLayout == 4 || outputLayout == 5) h *= 2;
  format.image.Set(format.image.format, w, h);
  length = first->length;
}

bool LStereoViewPairSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (nullKind != kFrameNullNone) return false;
  const bool haveA = first_->ReadFrame(sink, a_, waitMs) && a_.IsValid();
  // The second view is read even when the first gave nothing, which keeps the two sources in step.
  const bool haveB = second_->ReadFrame(sink, b_, waitMs) && b_.IsValid();
  if (!haveA && !haveB) {
    // The first source may learn its length during reading, so the value is taken over once both
    // views have run out.
    if (first_->length != kFrameLengthUnknown) length = first_->length;
    return false;
  }
  if (!haveA && !a_.CopyFrom(b_)) return false;
  if (!haveB && !b_.CopyFrom(a_)) return false;
  if (!Compose(frame)) {
    // Whatever failed, the caller never sees a partly composed frame.
    frame.buffer.Reset();
    return false;
  }
  return true;
}

bool LStereoViewPairSource::Compose(LVideoFrame& frame) {
  // A view on the GPU means the output is wanted there too.
  const bool onGpu = a_.buffer.IsOnGpu() || b_.buffer.IsOnGpu() || frame.buffer.IsOnGpu();
  if (!BringToCpu(a_.buffer) || !BringToCpu(b_.buffer)) {
    BecomeNull(kFrameNullUnusable);
    return false;
  }
  LStereoSettings settings;
  settings.output = output_;
  LImageBuffer composed;
  // The join works on planar I420 when the output is NV12; the result is converted back
  // afterwards.
  const bool nv12 = format.image.format == kPixelNv12;
  composed.Allocate(LImageFormat(nv12 ? kPixelI420 : format.image.format, format.image.width, format.image.height));
  // A failed join loses this frame but leaves the node usable, unlike the conversion failures,
  // which make it null.
  if (!composed.IsValid() || !JoinStereoFrame(settings, composed, a_.buffer, b_.buffer)) return false;
  frame.buffer.Reset();
  if (nv12) {
    LImageBuffer semiPlanar;
    semiPlanar.Allocate(LImageFormat(kPixelNv12, composed.width, composed.height));
    if (!semiPlanar.IsValid() || !semiPlanar.ConvertFrom(composed)) {
      BecomeNull(kFrameNullUnusable);
      return false;
    }
    if (onGpu) {
      if (!frame.buffer.UploadCopyOf(semiPlanar)) return false;
    } else {
      frame.buffer.MoveFrom(semiPlanar);
    }
  } else {
    frame.buffer.MoveFrom(composed);
  }
  frame.time = a_.time;
  frame.flags = a_.flags;
  return true;
}

bool LStereoViewPairSource::Seek(int64_t timeMs) {
  const bool a = first_->Seek(timeMs);
  // Both views are sought before the results are combined. Returning early on the first result
  // would leave the second view at its old time. One success is enough, since ReadFrame can fill
  // in for a view that gives no frame.
  const bool b = second_->Seek(timeMs);
  return a || b;
}

bool LStereoViewPairSource::SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) {
  const bool a = first_->SeekWithMargin(timeMs, beforeMs, afterMs);
  const bool b = second_->SeekWithMargin(timeMs, beforeMs, afterMs);
  return a || b;
}

LFrameSourcePtr CreateStereoViewPairSource(const LFrameSourcePtr& second, const LFrameSourcePtr& first,
                                       int32_t outputLayout) {
  LFrameSourcePtr node(CheckedNew<LStereoViewPairSource>(second, first, outputLayout));
  return node->IsNull() ? LFrameSourcePtr() : node;
}
