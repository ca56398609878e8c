/*
 * Renders seven looks, most of them as a chain of whole-image passes over a 32-bit BGRA frame.
 * BuildColourLookNode pairs a type id with a state struct and a render function. The state keeps
 * scratch images and fixed curves between frames, and the function reads the keyed values at
 * progress p and edits the frame in place. Liquid Resize stands apart with its own filter class,
 * since it changes the frame's size. The longer chains check for cancellation between passes and
 * then return false, when the frame may already be partly changed.
 */
#include "effects/ColourLookNodes.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "base/threads/ProgressSink.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/ColourFocusEffects.h"
#include "effects/ColourGradeNodes.h"
#include "effects/CurveTable.h"
#include "effects/EffectFilter.h"
#include "effects/EffectSwitchParam.h"
#include "effects/EffectTypes.h"
#include "effects/StatefulEffectFilter.h"
#include "effects/KernelEffectFilter.h"
#include "effects/LevelsCurve.h"
#include "frame/ColourModels.h"
#include "effects/kernels/FocusBlur.h"
#include "effects/kernels/SeamCarve.h"
#include "effects/kernels/StyliseKernels.h"
#include "effects/kernels/ToneLooks.h"
#include "effects/kernels/TonalLook.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "project/Effect.h"

namespace {

bool UsableBgra(LImageBuffer& frame) {
  return frame.IsValid() && frame.format == kPixelBgra32 && frame.width > 0 && frame.height > 0 && frame.GetBits();
}

// Hands op a pointer to each pixel's four bytes in blue, green, red, alpha order. It tests nothing
// itself, so the frame must already be 32-bit with readable bits.
template <typename PixelOp>
void ForEachPixel(LImageBuffer& frame, PixelOp op) {
  uint8_t* bits = frame.GetBits();
  for (int32_t y = 0; y < frame.height; ++y) {
    // Widening y first makes the row offset a 64-bit product, so large images do not overflow it.
    uint8_t* q = bits + static_cast<uint64_t>(y) * frame.stride0;
    for (int32_t x = 0; x < frame.width; ++x, q += 4) op(q);
  }
}

LLevelsCurve Curve(uint8_t inLow, uint8_t inHigh, float mid, uint8_t outLow, uint8_t outHigh) {
  LLevelsCurve c;
  c.inputBlack = inLow, c.inputWhite = inHigh, c.midtone = mid, c.outputBlack = outLow, c.outputWhite = outHigh;
  // The table depends on the five fields, so it is built only after they are all set.
  BuildToneCurveTable(c);
  return c;
}

// The brightness table: mid 1 - br.
LLevelsCurve Brightness(double br) {
  // A br of 0.5 gives mid 0.5, the identity curve, and 0.75 gives 0.25. A value that is not finite
  // also falls back to the identity.
  const float mid = std::isfinite(br) ? static_cast<float>(1.0 - br) : 0.5f;
  return Curve(0, 255, mid, 0, 255);
}


// Auto Fix.
struct LAutoFixState {
  explicit LAutoFixState(const LEffect&) {}
  LImageBuffer sharpened;
};

bool RenderAutoFix(LAutoFixState& s, const LEffect& effect, LProgressSink& sink, LImageBuffer& frame, double p) {
  if (!EffectEnabledAt(effect, p)) return true;
  {
    // The three passes take 0.2, 0.4 and 0.4 of the progress range, starting at 0, 0.2 and 0.6.
    // Those shares should go on adding up to 1 if a pass is added.
    LSubProgressSink levels(&sink, 0, 0.2);
    AutoLevelsImage(levels, frame);
  }
  if (sink.IsCancelled()) return false;
  {
    LSubProgressSink equalise(&sink, 0.2, 0.4);
    if (EqualizeLightness(equalise, frame) != 0 || sink.IsCancelled()) return false;
  }
  LSubProgressSink sharpen(&sink, 0.6, 0.4);
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, 1.0, true);
  // The blur reads the frame while it writes its result, so it needs a separate image. That image
  // is started afresh for each frame, because the previous result was moved out into its frame.
  s.sharpened.Reset();
  s.sharpened.Allocate(frame.Format());
  if (BlurFrame32(kernel, sharpen, s.sharpened, frame) != 0 || sink.IsCancelled()) return false;
  frame.MoveFrom(s.sharpened);
  return true;
}

// Color Boost.
struct LColorBoostState {
  explicit LColorBoostState(const LEffect&) {}
  LImageBuffer grey, blurred;
};

bool RenderColorBoost(LColorBoostState& s, const LEffect& effect, LProgressSink& sink, LImageBuffer& frame,
                      double p) {
  LLevelsCurve curves[4];
  // Only the master curve is set. The channel curves keep the defaults of LLevelsCurve.
  curves[0] = Brightness(EffectNumberAt(effect, "br", p, 0.5));
  // This also rejects a frame that is not 32-bit BGRA, so the steps below can rely on the format.
  if (ApplyToneCurves(curves, sink, frame) != 0) return false;
  MakeLumaImage(s.grey, frame, sink);
  // MakeLumaImage returns nothing, so a cancelled or failed copy has to be noticed here.
  if (sink.IsCancelled() || !s.grey.IsValid()) return false;
  // Inverting the grey copy makes dark areas bright. After the blur it acts as a soft mask that
  // lifts shadows and holds back highlights.
  ForEachPixel(s.grey, [](uint8_t* q) { q[0] = uint8_t(255 - q[0]), q[1] = uint8_t(255 - q[1]), q[2] = uint8_t(255 - q[2]); });
  sink.SetProgress(1.0);
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, -ColorBoostRadius(frame.width, frame.height), true);
  s.blurred.Reset();
  if (BlurFrame32(kernel, sink, s.blurred, s.grey) != 0) return false;
  const double st = EffectNumberAt(effect, "st", p) * 255;
  const double kr = std::isfinite(st) ? std::round(st) : 0;
  // The strength is rounded and then limited to 0..255: 0.33 gives 84.15 and so 84. A negative or
  // non-finite value gives 0.
  const uint32_t k = kr > 0 ? (kr > 255 ? 255u : static_cast<uint32_t>(kr)) : 0u;
  const uint8_t* blur = s.blurred.GetBits();
  if (!blur) return false;
  uint8_t* bits = frame.GetBits();
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* q = bits + static_cast<uint64_t>(y) * frame.stride0;
    const uint8_t* b = blur + static_cast<uint64_t>(y) * s.blurred.stride0;
    for (int32_t x = 0; x < frame.width; ++x, q += 4, b += 4)
      for (int c = 0; c < 3; ++c) {
        const int32_t base = q[c], sv = b[c];
        // First blend, split at 128 on the frame's own value. For base 200 and mask 100 it is 255
        // - ((55 x 155) >> 7) = 189, and for base 100 and mask 155 it is (100 x 155) >> 7 = 121.
        const int32_t o = base < 128 ? (base * sv) >> 7 : 255 - (((255 - base) * (255 - sv)) >> 7);
        // Second blend, which adds twice the first result around its middle and limits the sum to
        // a byte. The examples above give 200 + 378 - 256 = 322, cut to 255, and 100 + 242 - 255 =
        // 87.
        const int32_t l = o >= 128 ? std::min(255, base + 2 * o - 256) : std::max(0, base + 2 * o - 255);
        q[c] = MixByte(static_cast<uint32_t>(base), static_cast<uint32_t>(l), k);
      }
  }
  return true;
}

// Amber.
struct LAmberState {
  explicit LAmberState(const LEffect&) {
    // Input and output pairs for red, green and blue, in that order. The pair of -1 fills the
    // unused fifth place of the two shorter curves and is skipped below.
    const int32_t points[3][5][2] = {{{0, 43}, {53, 134}, {107, 198}, {255, 255}, {-1, -1}},
                                     {{0, 27}, {56, 87}, {214, 219}, {255, 219}, {-1, -1}},
                                     {{0, 85}, {49, 85}, {122, 100}, {201, 167}, {255, 167}}};
    LCurveTable* curves[3] = {&red, &green, &blue};
    for (int c = 0; c < 3; ++c) {
      // Points already in the table are dropped first, so that the curve passes through the listed
      // ones alone.
      FreeList(curves[c]->points);
      for (const auto& pt : points[c])
        if (pt[0] >= 0) curves[c]->AddPoint(pt[0], pt[1]);
      // RenderAmber reads the table directly, so it has to be rebuilt after the last point is
      // added.
      curves[c]->Rebuild();
    }
  }
  LCurveTable red, green, blue;
  LLevelsCurve t1 = Curve(0, 255, 0.513f, 0, 250);
  LLevelsCurve t2 = Curve(0, 255, 0.492f, 0, 255);
};

bool RenderAmber(LAmberState& s, const LEffect& effect, LProgressSink& sink, LImageBuffer& frame, double p) {
  const double str = EffectNumberAt(effect, "str", p);
  // The strength is limited to 0..1 before scaling, so it cannot wrap: 0.5 gives 127, and 3 gives
  // 255.
  const uint32_t k = static_cast<uint32_t>(std::trunc(std::clamp(std::isfinite(str) ? str : 0.0, 0.0, 1.0) * 255));
  const LLevelsCurve b = Brightness(EffectNumberAt(effect, "br", p, 0.5));
  if (sink.IsCancelled()) return false;
  // The whole chain is folded into one table per channel, so each pixel costs three look-ups. The
  // tables are rebuilt for every frame because brightness and strength are keyed.
  uint8_t lut[3][256];
  for (int i = 0; i < 256; ++i) {
    // Reads from the inside out: brightness, the channel's curve, t1, and for red alone also t2.
    // The result is then mixed with the untouched input i, so the brightness change fades with the
    // strength as well.
    lut[0][i] = MixByte(i, s.t2.table[s.t1.table[s.red.table[b.table[i]]]], k);
    lut[1][i] = MixByte(i, s.t1.table[s.green.table[b.table[i]]], k);
    lut[2][i] = MixByte(i, s.t1.table[s.blue.table[b.table[i]]], k);
  }
  ForEachPixel(frame, [&](uint8_t* q) { q[2] = lut[0][q[2]], q[1] = lut[1][q[1]], q[0] = lut[2][q[0]]; });
  return true;
}

// Nocturnal.
struct LNocturnalState {
  explicit LNocturnalState(const LEffect&) {}
  LLevelsCurve a = Curve(86, 255, 0.386f, 0, 255);
  LLevelsCurve b = Curve(29, 255, 0.478f, 0, 255);
  LLevelsCurve c = Curve(16, 229, 0.494f, 0, 255);
  // These are the identity's values, so blue is in effect shaped by curve a alone, while red and
  // green pass through b or c first.
  LLevelsCurve d = Curve(0, 255, 0.5f, 0, 255);
};

bool RenderNocturnal(LNocturnalState& s, const LEffect& effect, LProgressSink& sink, LImageBuffer& frame, double p) {
  const double str = std::trunc(EffectNumberAt(effect, "str", p) * 255);
  // Unlike Amber's, this strength keeps the low byte instead of being limited, so 1 gives 255 but
  // 1.5 gives 126.
  const uint32_t k = std::isfinite(str) ? static_cast<uint32_t>(static_cast<int64_t>(str) & 0xFF) : 0u;
  const LLevelsCurve bright = Brightness(EffectNumberAt(effect, "br", p, 0.5));
  if (sink.IsCancelled()) return false;
  // At zero strength the frame is left as it is, without a pass through HSL for every pixel.
  if (k == 0) return true;
  ForEachPixel(frame, [&](uint8_t* q) {
    const uint8_t rgb[3] = {bright.table[q[2]], bright.table[q[1]], bright.table[q[0]]};
    const LHsl hsl = RgbToHsl(rgb);
    uint8_t cool[3];
    // Only the pixel's lightness is kept. Hue and saturation are fixed, so every pixel takes the
    // same faint tint before the curves shape it.
    HslToRgb(0.6416666666666667, 0.04, hsl.l, cool);
    // The graded colour is mixed with the pixel as it came in, not with its brightened copy.
    q[2] = MixByte(q[2], s.a.table[s.b.table[cool[0]]], k);
    q[1] = MixByte(q[1], s.a.table[s.c.table[cool[1]]], k);
    q[0] = MixByte(q[0], s.a.table[s.d.table[cool[2]]], k);
  });
  return true;
}

// Local Focus.
struct LLocalFocusState {
  explicit LLocalFocusState(const LEffect&) {}
  LFocusBlur blur;
};

bool RenderLocalFocus(LLocalFocusState& s, const LEffect& effect, LProgressSink& sink, LImageBuffer& frame,
                      double p) {
  const int32_t w = frame.width, h = frame.height;
  // The radii are fractions of the frame's diagonal, while the centre is a fraction of width and
  // height. At 1920 x 1080 the diagonal is about 2203, so an irad of 0.1 gives an inner radius of
  // about 220 pixels.
  const double d = std::sqrt(double(w) * w + double(h) * h);
  LFocusGeometry g;
  g.inner = static_cast<float>(EffectNumberAt(effect, "irad", p) * d);
  g.outer = static_cast<float>(EffectNumberAt(effect, "orad", p) * d);
  g.centreX = static_cast<float>(EffectNumberAt(effect, "x", p) * w);
  g.centreY = static_cast<float>(EffectNumberAt(effect, "y", p) * h);
  g.width = w, g.height = h;
  // The outer radius must lie beyond the inner one, so equal or swapped values leave a transition
  // one pixel wide.
  if (!(g.inner < g.outer)) g.outer = g.inner + 1;
  // The strength is a percentage of the shorter side: 12.5 at 1920 x 1080 gives a radius of 135.
  const float r = static_cast<float>(EffectNumberAt(effect, "str", p) * 0.01 * std::min(w, h));
  // A radius of practically zero, or NaN, means no blur, and the frame passes unchanged.
  if (!(std::fabs(r) > 1.1920929e-7f)) return true;
  const double cx = w / 2.0 - g.centreX, cy = h / 2.0 - g.centreY;
  // No pixel lies farther from the focus centre than the distance between the two centres plus
  // half the diagonal. If the inner radius exceeds that, the whole frame is in focus and the blur
  // is skipped. With a centred focus this happens once irad is above 0.5.
  if (g.inner > d / 2 && double(g.inner) > std::sqrt(cx * cx + cy * cy) + d / 2) return true;
  s.blur.maximumRadius = r;
  s.blur.SetParams(g, EffectIntOf(effect, "type", 0));
  return s.blur.Apply(sink, frame) == 0;
}

// Vintage: the shared vintage tone with the switches' amounts at p.
struct LVintageState {
  explicit LVintageState(const LEffect&) {}
};

bool RenderVintage(LVintageState&, const LEffect& effect, LProgressSink& sink, LImageBuffer& frame, double p) {
  uint8_t strength = 0;
  if (EffectSwitchAt(effect, "bl", p)) {
    const double v = std::round(EffectNumberAt(effect, "blstr", p) * 2.55);
    // A blstr of 100 gives 255. The value is limited before the cast so that the conversion to an
    // integer is defined, and then its low byte is kept.
    strength = std::isfinite(v) ? static_cast<uint8_t>(static_cast<int64_t>(std::clamp(v, -1e15, 1e15)) & 0xFF) : 0;
  }
  const double size = EffectNumberAt(effect, "vinsize", p);
  // Switching the vignette off only sets its strength to 0, so the tone pass still runs.
  const double vignette = EffectSwitchAt(effect, "vin", p) ? EffectNumberAt(effect, "vinstr", p) : 0;
  LVintageTone tone(strength, size, vignette);
  return tone.Apply(sink, frame) == 0;
}


// The resizing node: its announced size is the effect's output size.
class LLiquidResizeFilter final : public LEffectFilter {
 public:
  LLiquidResizeFilter(const LFrameSourcePtr& upstream, const LEffect& effect)
      : LEffectFilter(upstream, effect), effect_(effect.Clone()) {
    // Without its own copy of the effect the node cannot compute a size. As a null source it
    // refuses every read.
    if (!effect_) BecomeNull(kFrameNullUnusable);
  }
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    int32_t w = frame.buffer.width, h = frame.buffer.height;
    // The target comes from the effect's own size rule and the size of the frame that arrived, not
    // from a stored size.
    effect_->AdjustOutputSize(&w, &h);
    // An unchanged size returns before the format check, so a frame in another format passes
    // through at 100 percent.
    if (w == frame.buffer.width && h == frame.buffer.height) return true;
    if (!UsableBgra(frame.buffer) || sink.IsCancelled()) return false;
    LQuietProgressSink quiet(&sink);
    return SeamCarveResize(w, h, quiet, frame.buffer) == 0;
  }

 private:
  std::unique_ptr<LEffect> effect_;
};

}  // namespace

double ColorBoostRadius(int32_t width, int32_t height) {
  // At 1920 x 1080 the radius is about 20. A shorter side of 40 would give about 0.74 and is
  // raised to 1.
  const double m = std::max(1, std::min(width, height));
  return std::max(1.0, m * 0.000925925925925926 * 20);
}

int32_t EqualizeLightness(LProgressSink& sink, LImageBuffer& image) {
  if (!UsableBgra(image)) return 2;
  float counts[256] = {};
  ForEachPixel(image, [&](uint8_t* q) {
    // Lightness is the mean of the largest and smallest channel, the HSL definition, which matches
    // the value looked up in the second pass.
    const int mx = std::max({q[0], q[1], q[2]}), mn = std::min({q[0], q[1], q[2]});
    counts[(mx + mn) >> 1] += 1;
  });
  sink.SetProgress(0.4);
  const float n = static_cast<float>(image.width) * static_cast<float>(image.height);
  float table[256];
  double below = 0;
  for (int i = 0; i < 256; ++i) {
    // Each entry is the share of pixels strictly darker than i, scaled to 255, so it is computed
    // before level i itself is added. If a quarter of the pixels are darker than 100, entry 100 is
    // floor(63.75) = 63.
    table[i] = std::floor(static_cast<float>(255.0 * below / n));
    below += counts[i];
  }
  sink.SetProgress(0.5);
  ForEachPixel(image, [&](uint8_t* q) {
    const uint8_t rgb[3] = {q[2], q[1], q[0]};
    const LHsl hsl = RgbToHsl(rgb);
    // The lightness is a fraction, so it is scaled to a table index and limited in case rounding
    // takes it outside the table.
    const int index = std::clamp(static_cast<int>(hsl.l * 255), 0, 255);
    // With entry 63 and a lightness of 100/255, about 0.392, this gives 0.099 + 0.235 = 0.334, so
    // the pixel gets darker. Hue and saturation are kept.
    const double l = table[index] * 0.4f / 255 + 0.6 * hsl.l;
    uint8_t out[3];
    HslToRgb(hsl.h, hsl.s, l, out);
    q[2] = out[0], q[1] = out[1], q[0] = out[2], q[3] = 255;
  });
  sink.SetProgress(1.0);
  return 0;
}

void MakeLumaImage(LImageBuffer& destination, const LImageBuffer& source, LProgressSink& sink) {
  sink.SetProgress(0);
  const uint8_t* src = source.IsValid() && source.format == kPixelBgra32 ? ImagePlane(source, 0) : nullptr;
  if (!src) return;
  // The destination is reused while its size and format match, which saves a new allocation for
  // each frame of a clip.
  if (!destination.IsValid() || destination.width != source.width || destination.height != source.height ||
      destination.format != kPixelBgra32)
    destination.Allocate(source.Format());
  uint8_t* dst = destination.IsValid() ? destination.GetBits() : nullptr;
  if (!dst) return;
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* s = src + static_cast<uint64_t>(y) * source.stride0;
    uint8_t* d = dst + static_cast<uint64_t>(y) * destination.stride0;
    for (int32_t x = 0; x < source.width; ++x, s += 4, d += 4) {
      // The weights add up to 1: white must stay 255 despite rounding.
      const uint8_t v = static_cast<uint8_t>(0.7152 * s[1] + 0.2126 * s[2] + 0.0722 * s[0] + 1e-9);
      d[0] = d[1] = d[2] = v;
      d[3] = s[3];
    }
    // Checked after each row. A cancel leaves the rows below unwritten, so the caller has to ask
    // the sink before it uses the image.
    if (sink.IsCancelled()) return;
    sink.SetProgress(double(y + 1) / source.height);
  }
}

bool BuildColourLookNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  switch (effect.typeId) {
    case kEffectTypeAutoFix:
      MakeStatefulNode<LAutoFixState>(out, upstream, effect, RenderAutoFix);
      return true;
    case kEffectTypeColorBoost:
      MakeStatefulNode<LColorBoostState>(out, upstream, effect, RenderColorBoost);
      return true;
    case kEffectTypeAmber:
      MakeStatefulNode<LAmberState>(out, upstream, effect, RenderAmber);
      return true;
    case kEffectTypeNocturnal:
      MakeStatefulNode<LNocturnalState>(out, upstream, effect, RenderNocturnal);
      return true;
    case kEffectTypeLocalFocus:
      MakeStatefulNode<LLocalFocusState>(out, upstream, effect, RenderLocalFocus);
      return true;
    case kEffectTypeVintage:
      MakeStatefulNode<LVintageState>(out, upstream, effect, RenderVintage);
      return true;
    case kEffectTypeLiquidResize:
      // Built directly, without the stateful node helper, because the filter has to announce the
      // new size to whatever reads from it.
      out = LFrameSourcePtr(CheckedNew<LLiquidResizeFilter>(upstream, effect));
      return true;
    default:
      return false;
  }
}
