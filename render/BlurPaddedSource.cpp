/*
 * Builds a blurred backdrop from each upstream frame and blends the sharp, fitted picture on top.
 * The backdrop goes from cover_ through frame.buffer to small_ and back into frame.buffer, so the
 * output buffer doubles as a work area and the picture has to be drawn last. The other work
 * buffers are members and stay with the source between frames.
 */
#include "render/BlurPaddedSource.h"

#include <algorithm>
#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageScaling.h"
#include "render/CenterCropSource.h"
#include "render/LayerBlend.h"

LBlurPaddedSource::LBlurPaddedSource(const LFrameSourcePtr& up, int32_t width, int32_t height, double strength)
    : LFrameFilter(up), strength_(std::max(1.0, strength)) {
  format.image.Set(kPixelBgra32, width, height);
}

bool LBlurPaddedSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, scratch_, waitMs)) return false;
  const int32_t W = format.image.width, H = format.image.height;
  const LImageBuffer* in = &scratch_.buffer;
  if (in->format != kPixelBgra32) {
    if (!bgra_.Create(in->width, in->height, kPixelBgra32) || !bgra_.ConvertFrom(*in)) return false;
    in = &bgra_;
  }
  const int64_t m = in->width, o = in->height;
  // The background: the frame scaled to cover the size, blurred by going
  // down to a coarse grid and smoothly back up.
  int32_t cw = W, ch = H;
  // Cross products compare the two shapes without dividing, in 64 bits to leave room for them. A
  // 1080 by 1920 frame going to 1920 by 1080 takes the else branch: cw stays 1920 and ch becomes
  // 3413, so the surplus is in the height.
  if (m * H > o * W)
    cw = static_cast<int32_t>(std::max<int64_t>(1, (m * H + o / 2) / o));
  else
    ch = static_cast<int32_t>(std::max<int64_t>(1, (o * W + m / 2) / m));
  // A strength of 20 takes 1920 by 1080 down to 96 by 54; the floor of 1 covers strengths larger
  // than the size.
  const int32_t sw = std::max(1, static_cast<int32_t>(W / strength_));
  const int32_t sh = std::max(1, static_cast<int32_t>(H / strength_));
  in->ScaleTo(cover_, cw, ch, false, kScaleSmooth);
  if (!cover_.IsValid()) return false;
  frame.buffer.Allocate(LImageFormat(kPixelBgra32, W, H));
  if (!frame.buffer.IsValid() || !PlaceCentred(cover_, frame.buffer)) return false;
  frame.buffer.ScaleTo(small_, sw, sh, false, kScaleSmooth);
  if (!small_.IsValid()) return false;
  small_.ScaleTo(frame.buffer, W, H, false, kScaleSmooth);
  // The picture itself, fitted inside and drawn over it.
  in->ScaleTo(fitted_, W, H, true, kScaleSmooth);
  if (!frame.buffer.IsValid() || !fitted_.IsValid()) return false;
  BlendBgraOverBgra(frame.buffer, fitted_);
  frame.time = scratch_.time;
  frame.flags = scratch_.flags;
  return true;
}

LFrameSourcePtr CreateBlurPaddedFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height,
                                            double strength) {
  if (width < 1 || height < 1) return LFrameSourcePtr();
  if (source->IsNull() || (source->format.image.width == width && source->format.image.height == height))
    return source;
  return LFrameSourcePtr(CheckedNew<LBlurPaddedSource>(source, width, height, strength));
}
