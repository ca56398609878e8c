/*
 * Grades a frame in place, pixel by pixel, for the packed layouts that LayoutOf accepts. LayoutOf
 * turns the format into byte offsets or bit fields, and ForEachRgb uses them to hand pixels to a
 * small operation and store the result. The grading pass overlays a luma level and then looks the
 * channels up in the tone tables; FinishLook follows with the vignette and the hue shift. There is
 * no working copy, so a cancel noticed after the grading pass returns 1 with the tone curves
 * already applied.
 */
#include "effects/kernels/TonalLook.h"

#include <algorithm>
#include <cmath>

#include "base/threads/ProgressSink.h"
#include "effects/kernels/EffectPixelKernels.h"
#include "frame/ColourModels.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageRowSpan.h"
#include "frame/PixelFormat.h"

namespace {

// Where a layout keeps its channels: bytes per pixel and, for byte layouts,
// the offsets of red, green and blue; 16-bit layouts by their bit fields.
struct LChannelLayout {
  int32_t bytes = 0;
  int32_t r = 0, g = 0, b = 0;
  int32_t greenBits = 0;  // 16-bit layouts: 6 (565) or 5 (555); 0 for byte layouts
};

bool LayoutOf(int32_t format, LChannelLayout& out) {
  switch (format) {
    case kPixelBgra32:
    case kPixelBgrx32: out = {4, 2, 1, 0, 0}; return true;
    case kPixelRgba32:
    case kPixelRgbx32: out = {4, 0, 1, 2, 0}; return true;
    case kPixelBgr24: out = {3, 2, 1, 0, 0}; return true;
    case kPixelRgb24: out = {3, 0, 1, 2, 0}; return true;
    case kPixelRgb565: out = {2, 0, 0, 0, 6}; return true;
    case kPixelArgb1555:
    case kPixelRgb555: out = {2, 0, 0, 0, 5}; return true;
    default: return false;
  }
}

// The top bits are repeated at the bottom so that the full range is reached: 31 gives 248 | 7 =
// 255 and 16 gives 132. Shifting right by 3 returns the original 5 bits, so a pixel that op leaves
// alone is stored unchanged.
uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Every pixel's red, green, blue handed to op (which changes them in place).
template <typename Op>
void ForEachRgb(LImageBuffer& frame, const LChannelLayout& layout, Op op) {
  LImageRowSpan span;
  GetImageRowSpanForWrite(span, frame, 0);
  const int32_t w = frame.width;
  for (; span.IsValid(); span.Next()) {
    uint8_t* p = span.current;
    for (int32_t x = 0; x < w; ++x, p += layout.bytes) {
      uint8_t rgb[3];
      if (layout.bytes >= 3) {
        rgb[0] = p[layout.r], rgb[1] = p[layout.g], rgb[2] = p[layout.b];
        op(rgb);
        p[layout.r] = rgb[0], p[layout.g] = rgb[1], p[layout.b] = rgb[2];
        continue;
      }
      const uint32_t v = p[0] | (p[1] << 8);
      if (layout.greenBits == 6) {
        rgb[0] = Widen5(v >> 11), rgb[1] = Widen6((v >> 5) & 63), rgb[2] = Widen5(v & 31);
        op(rgb);
        const uint32_t o = ((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3);
        p[0] = static_cast<uint8_t>(o), p[1] = static_cast<uint8_t>(o >> 8);
      } else {
        rgb[0] = Widen5((v >> 10) & 31), rgb[1] = Widen5((v >> 5) & 31), rgb[2] = Widen5(v & 31);
        op(rgb);
        // Bit 15 comes from the old value. Repacking drops the low bits without rounding, so 135
        // is stored as 16 and reads back as 132.
        const uint32_t o = (v & 0x8000) | ((rgb[0] >> 3) << 10) | ((rgb[1] >> 3) << 5) | (rgb[2] >> 3);
        p[0] = static_cast<uint8_t>(o), p[1] = static_cast<uint8_t>(o >> 8);
      }
    }
  }
}

// The weights add up to 256, so a grey keeps its value and white gives exactly 255.
uint8_t Luma(const uint8_t rgb[3]) { return static_cast<uint8_t>((76 * rgb[0] + 155 * rgb[1] + 25 * rgb[2]) >> 8); }

// The overlay of channel c with the level y, mixed in by s.
uint8_t OverlayMix(int32_t c, int32_t y, int32_t s) {
  // Channels from 128 up are screened and darker ones multiplied: with y = 100, c = 200 gives 255
  // - 66 = 189 and c = 64 gives 50.
  const int32_t o = c >= 128 ? 255 - (((255 - c) * (255 - y)) >> 7) : (c * y) >> 7;
  // Adding 1, multiplying by 257 and shifting by 16 divides by 255, rounded down; 189 mixed into
  // 200 at s = 128 gives 194.
  return static_cast<uint8_t>(((o * s + (255 - s) * c + 1) * 257) >> 16);
}

void CurvePixel(uint8_t rgb[3], const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
  rgb[0] = red[rgb[0]], rgb[1] = green[rgb[1]], rgb[2] = blue[rgb[2]];
}

// Hue toward red, 20 % less saturation, a little lighter.
void ShiftPixel(uint8_t rgb[3]) {
  LHsl hsl = RgbToHsl(rgb);
  // A hue below 0.0138 stops at 0 instead of wrapping round to the far end.
  const double h = hsl.h - 0.0138;
  HslToRgb(h > 0 ? h : 0, hsl.s * 0.8, std::min(1.0, hsl.l + 0.018), rgb);
}

// The vignette and the shift, the steps both looks end with.
int32_t FinishLook(LProgressSink& sink, LImageBuffer& frame, const LChannelLayout& layout, double amount, double size) {
  if (sink.IsCancelled()) return 1;
  sink.SetProgress(0.5);
  if (amount > 0) {
    if (sink.IsCancelled()) return 1;
    LVignetteSettings v;
    v.size = std::clamp(size, 0.0, 0.5);
    v.strength = amount;
    const int32_t r = ApplyVignette(v, frame);
    sink.SetProgress(1.0);
    if (r != 0) return r;
    if (sink.IsCancelled()) return 1;
  }
  sink.SetProgress(0.75);
  // The shift runs after the vignette, so the darkened edges are lightened along with the rest.
  ForEachRgb(frame, layout, ShiftPixel);
  sink.SetProgress(1.0);
  return 0;
}

uint8_t TableByte(double v) {
  const double r = std::round(v);  // half away from zero
  // Clamped before the cast, because converting an out-of-range double to a byte is undefined.
  return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

}  // namespace

int32_t ApplyTonalLook(LProgressSink& sink, LImageBuffer& frame, const LTonalLookSettings& settings) {
  LChannelLayout layout;
  if (!frame.IsValid() || !LayoutOf(frame.format, layout) || !frame.EnsureCpuMemory()) return 2;
  const int32_t s = settings.overlayStrength;
  if (s > 0 && sink.IsCancelled()) return 1;
  sink.SetProgress(0.25);
  ForEachRgb(frame, layout, [&](uint8_t rgb[3]) {
    if (s > 0) {
      // One luma taken before the loop serves all three channels; inside the loop it would mix in
      // channels already changed.
      const int32_t y = Luma(rgb);
      for (int k = 0; k < 3; ++k) rgb[k] = OverlayMix(rgb[k], y, s);
    }
    CurvePixel(rgb, settings.red, settings.green, settings.blue);
  });
  return FinishLook(sink, frame, layout, settings.vignetteAmount, settings.vignetteSize);
}

LVintageTone::LVintageTone(uint8_t strengthByte, double size, double vignette)
    : strength(strengthByte), vignetteSize(size), vignetteStrength(vignette) {
  // Red gives 88 at 100 and would reach 290 at 255, where TableByte holds it to 255. Blue runs
  // from 39 to 225, which lifts its shadows and dulls its highlights.
  for (int32_t i = 0; i < 256; ++i) {
    const double x = i;
    red[i] = TableByte(0.00167 * x * x + 0.71 * x);
    green[i] = TableByte(-1.997e-5 * x * x * x + 0.007645 * x * x + 0.3487 * x);
    blue[i] = TableByte(0.729 * x + 39);
  }
}

int32_t LVintageTone::Apply(LProgressSink& sink, LImageBuffer& frame) const {
  LChannelLayout layout;
  if (!frame.IsValid() || !LayoutOf(frame.format, layout) || !frame.EnsureCpuMemory()) return 2;
  const int32_t s = strength;
  // The bounds start crossed so that the first pixel sets both.
  int32_t ymin = 255, ymax = 0;
  if (s != 0) {
    // This pass measures and leaves rgb alone, so the second one sees the same lumas and the
    // stretched level stays in 0..255.
    ForEachRgb(frame, layout, [&](uint8_t rgb[3]) {
      const int32_t y = Luma(rgb);
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
    });
    if (sink.IsCancelled()) return 1;
    sink.SetProgress(0.25);
  }
  // With bounds 40 and 200, a luma of 120 becomes 80 / 160 * 255, cut to 127. When the measuring
  // pass is skipped, the range goes unused.
  const float range = static_cast<float>(ymax - ymin);
  ForEachRgb(frame, layout, [&](uint8_t rgb[3]) {
    if (s != 0) {
      // A frame of one level has nothing to stretch: its overlay level is 0.
      const int32_t l = ymax > ymin ? static_cast<int32_t>((Luma(rgb) - ymin) / range * 255.0f) : 0;
      for (int k = 0; k < 3; ++k) rgb[k] = OverlayMix(rgb[k], l, s);
    }
    CurvePixel(rgb, red, green, blue);
  });
  return FinishLook(sink, frame, layout, vignetteStrength > 0 ? vignetteStrength : 0, vignetteSize);
}
