/*
 * Cuts a keyed percentage rectangle out of each frame, either by blanking what lies around it or
 * by scaling it to a fixed output size. The constructor settles the mode and the output size once;
 * ReadFrame then pulls the upstream frame and RenderCrop evaluates the rectangle at that frame's
 * progress. Blanking works in place, while scaling goes through three buffers: the cut, its scaled
 * copy and the output, which replaces the frame's image. CopyShiftedRect serves both for cutting
 * and for centring.
 */
#include "effects/CropZoomNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"
#include "effects/GeometryEffects.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"
#include "frame/PixelFormat.h"

namespace {

constexpr double kTiny = 2.220446049250313e-16;  // 2^-52

// The keyed value at progress p, held to 0..100. The fallback stands in when the effect has no
// such number or the value is not finite.
double PercentAt(const LEffect& effect, const char* key, double p, double fallback) {
  const LEffectParam* n = nullptr;
  if (auto* f = dynamic_cast<const LFieldEffect<LEffect>*>(&effect)) n = f->Number(key);
  const double v = n ? n->ValueAt(p) : fallback;
  return std::isfinite(v) ? std::clamp(v, 0.0, 100.0) : fallback;
}

}  // namespace

// Edges are truncated to whole pixels, and right and bottom are exclusive. For a width of 101, 0
// and 50 percent give 0 and 50, since 50.5 loses its half. Values that are not finite count as 0.
LPixelRect CropRectPixels(double x1, double y1, double x2, double y2, int32_t width, int32_t height) {
  auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 100.0) * 0.01 : 0.0; };
  const double a = unit(x1), b = unit(x2), c = unit(y1), d = unit(y2);
  LPixelRect r;
  r.left = static_cast<int32_t>(width * std::min(a, b));
  r.right = static_cast<int32_t>(width * std::max(a, b));
  r.top = static_cast<int32_t>(height * std::min(c, d));
  r.bottom = static_cast<int32_t>(height * std::max(c, d));
  return r;
}

// An aspect above the output's keeps the full width and lowers the height; one below keeps the
// full height and narrows the width. In 1920 x 1080, aspect 2 gives 1920 x 960 and aspect 1 gives
// 1080 x 1080.
void FitAspectInside(double aspect, int32_t outWidth, int32_t outHeight, double* fitWidth, double* fitHeight) {
  const double q = outHeight ? static_cast<double>(outWidth) / outHeight : 0.0;
  *fitWidth = outWidth;
  *fitHeight = outHeight;
  if (aspect > q && aspect > 0)
    *fitHeight = outHeight * q / aspect;
  else if (aspect < q && q > 0)
    *fitWidth = outWidth * aspect / q;
}

void BlankOutsideRect(LImageBuffer& frame, const LPixelRect& rect) {
  if (!frame.IsValid() || frame.format != kPixelBgra32 || !frame.EnsureCpuMemory()) return;
  const int32_t w = frame.width, h = frame.height;
  // Clamping right to at least left keeps the byte counts below from going negative; a reversed
  // rectangle becomes empty and the whole row is zeroed.
  const int32_t l = std::clamp(rect.left, 0, w), r = std::clamp(rect.right, l, w);
  const int32_t t = std::clamp(rect.top, 0, h), b = std::clamp(rect.bottom, t, h);
  uint8_t* bits = frame.GetBits();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = bits + static_cast<uint64_t>(y) * frame.stride0;
    if (y < t || y >= b) {
      std::memset(row, 0, static_cast<size_t>(w) * 4);
      continue;
    }
    std::memset(row, 0, static_cast<size_t>(l) * 4);
    std::memset(row + 4ull * r, 0, static_cast<size_t>(w - r) * 4);
  }
}

bool CopyShiftedRect(LImageBuffer& destination, const LImageBuffer& source, int32_t left, int32_t top) {
  auto& src = const_cast<LImageBuffer&>(source);
  if (!src.IsValid() || !src.EnsureCpuMemory() || destination.format != source.format) return false;
  // A destination that only has its format set gets its memory here, so callers need not allocate
  // it first.
  if (!destination.IsValid() || !destination.EnsureCpuMemory()) destination.Allocate(destination.Format());
  if (!destination.IsValid()) return false;
  const int32_t bpp = GetCursorPixelBytes(source.format);
  const uint8_t* sbits = src.GetBits();
  uint8_t* dbits = destination.GetBits();
  // The destination columns that have a source pixel are x0 up to but not including x1. A source
  // 1080 wide with left = -420 in a destination 1920 wide fills columns 420 to 1499, starting from
  // source column 0.
  const int32_t x0 = std::max(0, -left), x1 = std::min(destination.width, source.width - left);
  for (int32_t y = 0; y < destination.height; ++y) {
    uint8_t* d = dbits + static_cast<uint64_t>(y) * destination.stride0;
    std::memset(d, 0, static_cast<size_t>(destination.width) * bpp);
    const int64_t sy = static_cast<int64_t>(y) + top;
    if (sy < 0 || sy >= source.height || x1 <= x0) continue;
    const uint8_t* s = sbits + static_cast<uint64_t>(sy) * source.stride0;
    std::memcpy(d + static_cast<int64_t>(x0) * bpp, s + (static_cast<int64_t>(x0) + left) * bpp,
                static_cast<size_t>(x1 - x0) * bpp);
  }
  return true;
}

LCropZoomFilter::LCropZoomFilter(const LFrameSourcePtr& upstream, const LEffect& effect)
    : LEffectFilter(upstream), effect_(effect.Clone()) {
  if (!effect_) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  if (IsNull()) return;
  if (auto* zoom = dynamic_cast<LZoomEffect*>(effect_.get())) {
    const LEffectSwitchParam* on = zoom->ZoomSwitch();
    // The switch is read at progress 0 only, because the node's output size must hold for the
    // whole clip.
    scaling_ = on && on->ValueAt(0.0) != 0;
    if (scaling_) {
      int32_t w = format.image.width, h = format.image.height;
      zoom->AdjustOutputSize(&w, &h);
      if (w > 0 && h > 0) format.image.Set(kPixelBgra32, w, h);
    }
  }
}

LCropZoomFilter::~LCropZoomFilter() = default;

bool LCropZoomFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (sink.IsCancelled()) return false;
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  if (IsNull() || length == 0) return false;
  return RenderCrop(frame);
}

bool LCropZoomFilter::RenderCrop(LVideoFrame& frame) {
  const double p = GetProgress(frame.time);
  const LEffect& e = *effect_;
  LImageBuffer& image = frame.buffer;
  if (!image.EnsureCpuMemory() || image.format != kPixelBgra32) return false;
  const double x1 = PercentAt(e, "x1", p, 0) * 0.01, x2 = PercentAt(e, "x2", p, 100) * 0.01;
  const double y1 = PercentAt(e, "y1", p, 0) * 0.01, y2 = PercentAt(e, "y2", p, 100) * 0.01;
  const double left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
  // An empty rectangle yields a fully transparent frame; when scaling, the image is first
  // reallocated so that it still has the node's size.
  if (right - left <= kTiny || bottom - top <= kTiny) {
    if (scaling_) {
      image.Allocate(LImageFormat(kPixelBgra32, format.image.width, format.image.height));
      if (!image.IsValid()) return false;
    }
    image.Clear();
    return true;
  }
  const bool whole = left <= kTiny && top <= kTiny && std::abs(right - 1) <= kTiny && std::abs(bottom - 1) <= kTiny;
  // A full rectangle changes nothing when blanking, but when scaling the frame may still have to
  // be brought to the output size.
  if (whole && !scaling_) return true;
  // Each frame's own size: a size change upstream does not break the node.
  const LPixelRect r = CropRectPixels(x1 * 100, y1 * 100, x2 * 100, y2 * 100, image.width, image.height);
  if (!scaling_) {
    BlankOutsideRect(image, r);
    return true;
  }
  const int32_t wo = format.image.width, ho = format.image.height;
  const int32_t cw = r.right - r.left, ch = r.bottom - r.top;
  // A rectangle wider than the tolerance can still truncate to no pixels: 10 to 10.5 percent of
  // 100 columns runs from 10 to 10.
  if (cw <= 0 || ch <= 0) {
    image.Allocate(LImageFormat(kPixelBgra32, wo, ho));
    if (image.IsValid()) image.Clear();
    return image.IsValid();
  }
  LImageBuffer cut;
  cut.Allocate(LImageFormat(kPixelBgra32, cw, ch));
  if (!cut.IsValid() || !CopyShiftedRect(cut, image, r.left, r.top)) return false;
  int32_t sw = wo, sh = ho;
  // A reference cast throws on a mismatch; BuildCropZoomNode has already checked for this class.
  if (dynamic_cast<const LFieldEffect<LEffect>&>(e).Int("maintainaspect", 0) != 0) {
    double fw, fh;
    FitAspectInside(static_cast<double>(cw) / ch, wo, ho, &fw, &fh);
    // A very long, thin cut can round to a side of 0, so at least one pixel is kept.
    sw = std::max(1, static_cast<int32_t>(std::lround(fw)));
    sh = std::max(1, static_cast<int32_t>(std::lround(fh)));
  }
  LImageBuffer scaled;
  cut.ScaleTo(scaled, sw, sh, false, 1);
  if (!scaled.IsValid()) return false;
  LImageBuffer out;
  out.SetFormat(LImageFormat(kPixelBgra32, wo, ho));
  // The scaled picture is no larger than the output, so these offsets are zero or negative and
  // move it inward. For a square cut in 1920 x 1080 the left offset is (1080 - 1920) / 2 = -420,
  // leaving 420 clear columns on each side.
  if (!CopyShiftedRect(out, scaled, (sw - wo) / 2, (sh - ho) / 2)) return false;
  image.MoveFrom(out);
  return true;
}

bool BuildCropZoomNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  if (effect.typeId != kEffectTypeCrop && effect.typeId != kEffectTypeZoom) return false;
  if (!dynamic_cast<const LFieldEffect<LEffect>*>(&effect)) return false;
  out = LFrameSourcePtr(CheckedNew<LCropZoomFilter>(upstream, effect));
  return true;
}
