/*
 * Renders the Old Photo look in place on BGRA32 frames. The node reads a frame from upstream,
 * turns its time into a progress value, samples the effect's parameters there and passes the same
 * buffer through each step, so every step works on the result of the one before. A step that fails
 * or is cancelled fails the whole read. The sepia and grey-style steps are free functions that
 * take what they need as arguments; the node lends its own blur object to the grey step.
 */
#include "effects/OldPhotoFilter.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/containers/CheckedAlloc.h"
#include "base/threads/ProgressSink.h"
#include "effects/CurveTable.h"
#include "effects/EffectFilter.h"
#include "effects/EffectTypes.h"
#include "effects/FilmTextures.h"
#include "effects/KernelEffectFilter.h"
#include "effects/kernels/EffectPixelKernels.h"
#include "effects/kernels/FocusBlur.h"
#include "effects/kernels/HueToneFilters.h"
#include "effects/kernels/TonalLook.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageRowSpan.h"
#include "frame/PixelFormat.h"
#include "image/kernels/PixelKernels.h"
#include "image/kernels/TextureBlend.h"
#include "project/Effect.h"

namespace {

constexpr int32_t kWaterDamageTexture = 1;

// Calls op with a pointer to the four bytes of each pixel, row by row. Row starts come from the
// span, so no row length in bytes is assumed. The caller must have checked the format and brought
// the pixels into CPU memory.
template <typename Op>
void ForEachBgra(LImageBuffer& frame, Op op) {
  LImageRowSpan span;
  GetImageRowSpanForWrite(span, frame, 0);
  for (; span.IsValid(); span.Next())
    for (int32_t x = 0; x < frame.width; ++x) op(span.current + 4 * static_cast<size_t>(x));
}

bool UsableBgra(const LImageBuffer& frame) {
  return frame.IsValid() && frame.format == kPixelBgra32 && frame.width > 0 && frame.height > 0;
}

// The low byte of trunc(value x 255); not-a-number counts as 0.
uint8_t LowByte(double value) {
  // 0.5 gives 127.5 and so 127; 1.0 gives 255. Values above 1 wrap instead of saturating: 2.0
  // gives 510, whose low byte is 254.
  const double v = value * 255;
  if (!std::isfinite(v)) return 0;
  // The clamp keeps the value within int64_t, since converting a larger double would be undefined.
  return static_cast<uint8_t>(static_cast<int64_t>(std::clamp(v, -1e15, 1e15)));
}

int32_t RoundHalfAway(double v) { return static_cast<int32_t>(std::round(v)); }

// Weights for red, green and blue. Each set in GreyStyleOf adds up to 1, which keeps the grey
// within a byte.
struct LGreyStyle {
  double wr, wg, wb;
  double curve;  // tone curve factor; 0: the style ends after the greying
};

LGreyStyle GreyStyleOf(int32_t style) {
  constexpr double kLr = 0.2126, kLg = 0.7152, kLb = 0.0722;
  switch (style) {
    case 1: return {1, 0, 0, 0};
    case 2: return {0, 2.0 / 3, 1.0 / 3, 0};
    case 3: return {0, 0, 1, 0};
    case 4: return {kLr, kLg, kLb, 0.9};
    case 5: return {1, 0, 0, 0.8};
    // Styles 6 and 7 share one entry and differ only in the exponent applied later; likewise 8 is
    // style 4 plus a vignette.
    case 6:
    case 7: return {kLr, kLg, kLb, -0.37};
    case 8: return {kLr, kLg, kLb, 0.9};
    default: return {kLr, kLg, kLb, 0};
  }
}

class LOldPhotoFilter final : public LEffectFilter {
 public:
  // The clone makes the node independent of the caller's effect. Clone can yield null, which
  // ReadFrame tests before anything else.
  LOldPhotoFilter(const LFrameSourcePtr& upstream, const LEffect& effect)
      : LEffectFilter(upstream), effect_(effect.Clone()) {}

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || !effect_) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    LImageBuffer& image = frame.buffer;
    if (!UsableBgra(image)) return false;
    const double p = GetProgress(frame.time);
    const LEffect& e = *effect_;
    ApplySepia(EffectNumberAt(e, "sstr", p), sink, image);
    const uint8_t grey = LowByte(EffectNumberAt(e, "gstr", p));
    // Strength scales only the greying. The curve and finish of styles 4 to 8 come at full force
    // even at strength 1, so 0 must skip the call altogether.
    if (grey != 0 && ApplyGrayStyle(focus_, EffectIntOf(e, "gf", 0), grey, sink, image) != 0) return false;
    const LVintageTone tone(LowByte(EffectNumberAt(e, "bstr", p)), EffectNumberAt(e, "vsize", p) * 0.01,
                            EffectNumberAt(e, "vstr", p) * 0.01);
    if (tone.Apply(sink, image) != 0) return false;
    const uint8_t damage = LowByte(EffectNumberAt(e, "dstr", p));
    // Returning before the texture is touched means a missing texture matters only to frames that
    // show damage.
    if (damage == 0) return true;
    // A missing texture pack fails the frame rather than hiding the damage.
    if (sink.IsCancelled() || !texture_.Fit(image.width, image.height)) return false;
    return ApplyTextureScreenBlend(texture_.Image(), damage, image) == 0;
  }

 private:
  std::unique_ptr<LEffect> effect_;
  LFocusBlur focus_;
  LFittedFilmTexture texture_{kWaterDamageTexture};
};

}  // namespace

void ApplySepia(double strength, LProgressSink& sink, LImageBuffer& frame) {
  // A strength that is not finite leaves the pixels as they are, yet progress is still reported as
  // complete.
  if (UsableBgra(frame) && std::isfinite(strength) && frame.EnsureCpuMemory())
    ForEachBgra(frame, [strength](uint8_t* q) { SepiaPixel(strength, q, q); });
  sink.SetProgress(1.0);
}

int32_t ApplyGrayStyle(LFocusBlur& focus, int32_t style, uint8_t strength, LProgressSink& sink, LImageBuffer& frame) {
  if (style < 0 || style > 8 || !UsableBgra(frame) || !frame.EnsureCpuMemory()) return 2;
  const LGreyStyle g = GreyStyleOf(style);
  const int32_t t = strength;
  ForEachBgra(frame, [&](uint8_t* q) {
    // Bytes lie in the order blue, green, red, so red is q[2]. The grey must be taken before the
    // loop below overwrites the channels it is made from.
    const int32_t y = static_cast<uint8_t>(static_cast<int32_t>(g.wr * q[2] + g.wg * q[1] + g.wb * q[0]));
    // Adding 1, multiplying by 257 and shifting by 16 divides by 255 in integers. A channel of 100
    // with grey 200 and strength 51 sums to 30600 and becomes 120.
    for (int k = 0; k < 3; ++k) q[k] = static_cast<uint8_t>(((q[k] * (255 - t) + y * t + 1) * 257) >> 16);
  });
  if (style < 4) return 0;
  LCurveTable curve;
  // The two points mirror each other about (128, 128). A factor of 0.9 gives v = 14 and the points
  // (78, 50) and (178, 206); -0.37 gives v = -6 and (58, 70) and (198, 186), bending the curve the
  // other way.
  const int32_t v = RoundHalfAway(g.curve * 16);
  curve.AddPoint(v + 64, 64 - v);
  curve.AddPoint(192 - v, v + 192);
  curve.Rebuild();
  // A cancel here leaves the frame already greyed, so the caller must drop it.
  if (sink.IsCancelled()) return 1;
  ForEachBgra(frame, [&curve](uint8_t* q) {
    for (int k = 0; k < 3; ++k) q[k] = curve.table[q[k]];
  });
  if (style == 6 || style == 7) {
    LToneCurve exposure;
    exposure.SetExponent(style == 6 ? 0.5754399373371569 : 1.6982436524617444);
    return exposure.Apply(frame, sink);
  }
  if (style == 8) {
    if (sink.IsCancelled()) return 1;
    LVignetteSettings vignette;
    vignette.size = 0.14;
    vignette.strength = 1;
    const int32_t r = ApplyVignette(vignette, frame);
    sink.SetProgress(1.0);
    return r;
  }
  if (style == 5) {
    if (std::fabs(focus.maximumRadius - 12.0f) > 0x1p-23f) focus.maximumRadius = 12;
    LFocusGeometry geometry;
    geometry.inner = 0.5f * frame.width;
    // Both radii follow the width. The outer one stays at least a pixel beyond the inner: width
    // 1920 gives 960 and 1152, while width 8 gives 4 and 5 instead of 4.8.
    geometry.outer = std::max(0.6f * frame.width, geometry.inner + 1);
    geometry.centreX = frame.width / 2.0f;
    geometry.centreY = frame.height / 2.0f;
    geometry.width = frame.width;
    geometry.height = frame.height;
    focus.SetParams(geometry, 0);
    return focus.Apply(sink, frame);
  }
  return 0;
}

// The result tells only whether the type matched; for other types out is left untouched.
bool BuildOldPhotoNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  if (effect.typeId != kEffectTypeOldPhoto) return false;
  out = LFrameSourcePtr(CheckedNew<LOldPhotoFilter>(upstream, effect));
  return true;
}
