/*
 * Holds the per-frame steps of the colour, stylise and distortion effects and the table that ties
 * each to its effect type. BuildStyliseNode looks the type up and wraps the step in a kernel
 * filter; the step then reads its values at the frame's clip position, bounds them and changes the
 * frame's buffer. Steps that cannot work in place draw into the node's scratch buffer and swap it
 * with the frame's. A step returns false to fail the read, while a switched-off effect returns
 * true with the frame unchanged.
 */
#include "effects/StyliseNodes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectTypes.h"
#include "effects/InvertImageColours.h"
#include "effects/KernelEffectFilter.h"
#include "effects/kernels/EffectPixelKernels.h"
#include "effects/kernels/StyliseKernels.h"
#include "effects/kernels/View360.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"
#include "frame/PixelFormat.h"
#include "image/kernels/ColourKernels.h"
#include "image/kernels/WarpKernels.h"
#include "project/Effect.h"

namespace {

constexpr uint8_t kFrameNullWavesBuffer = 9;

// Cuts the fraction and keeps the low 8 bits, so values outside a byte wrap rather than saturate:
// 300 gives 44 and -1 gives 255.
uint8_t Byte(double v) { return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF); }

bool RenderBlackAndWhite(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  if (EffectEnabledAt(node.Effect(), p)) GreyFramePlain(frame.buffer);
  return true;
}

bool RenderAutoLevels(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  if (!EffectEnabledAt(node.Effect(), p)) return true;
  LQuietProgressSink quiet(&sink);
  AutoLevelsImage(quiet, frame.buffer);
  return true;
}

bool RenderColorAdjustments(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  LColorAdjustSettings s;
  // Bounded before the cast, because converting a double outside the int range is undefined.
  s.brightness = static_cast<int32_t>(std::clamp(node.NumberAt("brightness", p), -255.0, 255.0));
  s.contrast = static_cast<int32_t>(std::clamp(node.NumberAt("contrast", p), -100.0, 100.0));
  s.gamma = std::clamp(node.NumberAt("gamma", p, 1), 0.1, 5.0);
  LQuietProgressSink quiet(&sink);
  ColorAdjustImage(s, quiet, frame.buffer);
  return true;
}

bool RenderCartoon(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  LCartoonSettings s;
  // At most a full palette: more colours than 256 would only cost time.
  s.colours = static_cast<int32_t>(std::clamp(node.NumberAt("cc", p, 11), 1.0, 256.0));
  s.edgeThreshold = static_cast<int32_t>(std::clamp(node.NumberAt("et", p, 58), 0.0, 1e6));
  s.blur = std::clamp(node.NumberAt("br", p, 5), 0.0, 1000.0);
  LQuietProgressSink quiet(&sink);
  return CartoonImage(s, quiet, frame.buffer) == 0;
}

// Builds the look in four stages whose order matters: grey, inversion, a tint towards blue and
// green, then a little contrast. Tinting before the inversion would turn the cast into its
// opposite.
bool RenderXray(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  if (!EffectEnabledAt(node.Effect(), p)) return true;
  LImageBuffer& image = frame.buffer;
  LQuietProgressSink quiet(&sink);
  if (GreyFrameWeighted(image, quiet) == 2) return false;
  if (!sink.IsCancelled()) {
    int result = 0;
    InvertImageColours(&result, image);
  }
  uint8_t* bits = image.GetBits();
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* q = bits + static_cast<uint64_t>(y) * image.stride0;
    for (int32_t x = 0; x < image.width; ++x, q += 4) {
      // Blue and green are dimmed and lifted by 38, red is just dimmed: white becomes 254, 254,
      // 216 in memory order and black becomes 38, 38, 0.
      q[0] = static_cast<uint8_t>(std::min(255, static_cast<int32_t>(q[0] * 0.85) + 38));
      q[1] = static_cast<uint8_t>(std::min(255, static_cast<int32_t>(q[1] * 0.85) + 38));
      q[2] = static_cast<uint8_t>(q[2] * 0.85);
    }
  }
  LColorAdjustSettings contrast;
  contrast.contrast = 8;
  ColorAdjustImage(contrast, quiet, image);
  return true;
}

// Packs red into the low byte, as DrawBorder expects: red 255, green 128, blue 0 gives 0x0080FF.
uint32_t ColourAt(const LKernelEffectFilter& node, double p) {
  return Byte(node.NumberAt("r", p)) | Byte(node.NumberAt("g", p)) << 8 | Byte(node.NumberAt("b", p)) << 16;
}

bool RenderBorder(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  const double w = std::clamp(node.NumberAt("w", p), 0.0, 0.5);
  // The clamp lets a NaN through, so it is turned into no border here.
  return DrawBorder(frame.buffer, std::isfinite(w) ? w : 0, ColourAt(node, p)) == 0;
}

bool RenderVignette(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  LVignetteSettings s;
  s.size = std::clamp(node.NumberAt("w", p), 0.0, 0.5);
  // A negative strength acts like the positive one of the same size.
  s.strength = std::abs(node.NumberAt("s", p));
  const uint32_t c = ColourAt(node, p);
  s.red = static_cast<uint8_t>(c), s.green = static_cast<uint8_t>(c >> 8), s.blue = static_cast<uint8_t>(c >> 16);
  if (sink.IsCancelled()) return false;
  return ApplyVignette(s, frame.buffer) == 0;
}

bool RenderWaves(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  if (!EffectEnabledAt(node.Effect(), p)) return true;
  // The warp reads pixels away from the one it writes, so it needs a second buffer. After the swap
  // the scratch holds the old picture, and the next frame overwrites it.
  LImageBuffer& buffer = node.scratch;
  buffer.Allocate(frame.buffer.Format());
  if (!buffer.IsValid()) {
    node.Fail(kFrameNullWavesBuffer);
    return false;
  }
  LWaveSettings s;
  auto count = [&](const char* key) {
    const double v = node.NumberAt(key, p, 1);
    // Whole waves, at least one: 3.9 gives 3, while 0 and infinity give 1. The finite test comes
    // first because a NaN would pass the clamp and reach the cast.
    return static_cast<int32_t>(std::clamp(std::isfinite(v) ? std::trunc(v) : 1.0, 1.0, 10000.0));
  };
  auto amplitude = [&](const char* key) { return std::clamp(node.NumberAt(key, p), 0.0, 10000.0); };
  s.horizontalCount = count("horizontalwavecount");
  s.verticalCount = count("verticalwavecount");
  s.widthAmplitude = amplitude("horizontalwaveamplitude");
  s.heightAmplitude = amplitude("verticalwaveamplitude");
  // The phase follows the frame's time, not its share of the clip, so lengthening a clip does not
  // slow the waves.
  s.phase = WavesPhase(node.NumberAt("speed", p, 1), frame.time);
  WarpWaves(buffer, frame.buffer, s);
  frame.buffer.Swap(buffer);
  return true;
}

bool RenderWrap(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  // The values are percentages of the sides: 25 shifts by a quarter.
  const double b = node.NumberAt("x", p) * 0.01, c = node.NumberAt("y", p) * 0.01;
  // When the shift cannot be made, the frame passes as it was read and the read still succeeds.
  if (!WrapImage(node.scratch, frame.buffer, b, c, node.SwitchAt("mirror", p))) return true;
  frame.buffer.Swap(node.scratch);
  return true;
}

bool RenderFlip(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  if (sink.IsCancelled()) return false;
  const bool h = node.SwitchAt("horzflip", p), v = node.SwitchAt("vertflip", p);
  // Bit 0 is horizontal and bit 1 vertical, so both switches together give 3. The flip is done in
  // place.
  const int32_t mode = (h ? 1 : 0) | (v ? 2 : 0);
  if (mode == 0) return true;
  return FlipImage(mode, frame.buffer, frame.buffer) == 0;
}

bool RenderViewIn360(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  if (!EffectEnabledAt(node.Effect(), p)) return true;
  L360ViewRenderer renderer;
  renderer.yaw = static_cast<int32_t>(std::lround(std::clamp(node.NumberAt("horizontal", p), -1e6, 1e6)));
  renderer.pitch = static_cast<int32_t>(std::lround(std::clamp(node.NumberAt("vertical", p), -1e6, 1e6)));
  renderer.fieldOfView = 90;
  LImageBuffer& out = node.scratch;
  out.Allocate(frame.buffer.Format());
  if (!out.IsValid() || !Render360View(renderer, out, frame.buffer)) return false;
  // A cancelled render is not shown: the frame keeps the picture it was read with.
  if (!sink.IsCancelled()) frame.buffer.Swap(out);
  return true;
}

struct LStyliseStep {
  int32_t typeId;
  LKernelRenderStep step;
};

// An effect type without a row here gets no node from BuildStyliseNode.
constexpr LStyliseStep kSteps[] = {
    {kEffectTypeBlackAndWhite, RenderBlackAndWhite},
    {kEffectTypeAutoLevels, RenderAutoLevels},
    {kEffectTypeColorAdjustments, RenderColorAdjustments},
    {kEffectTypeCartoon, RenderCartoon},
    {kEffectTypeXRay, RenderXray},
    {kEffectTypeBorder, RenderBorder},
    {kEffectTypeVignette, RenderVignette},
    {kEffectTypeWaves, RenderWaves},
    {kEffectTypeWrap, RenderWrap},
    {kEffectTypeFlip, RenderFlip},
    {kEffectTypeViewIn360, RenderViewIn360},
};

}  // namespace

double WavesPhase(double speed, int64_t timeMs) {
  // At speed 1 a full cycle takes 5000 ms, since 5000 * 0.0002 = 1.
  double f = speed * (static_cast<double>(timeMs) * 0.0002);
  if (!std::isfinite(f)) return 0;
  // Whole cycles are dropped and a negative rest is moved up by one. At 1250 ms, speed 1 gives
  // 0.25, a phase of pi / 2; speed -1 gives -0.25, then 0.75, a phase of 3 pi / 2.
  f -= std::trunc(f);
  if (f < 0) f = std::max(0.0, f + 1);
  return f * 2 * std::numbers::pi;
}

// The destination must be another buffer than the source, because it is allocated before the
// source's pixels are read. False means a bad source, a shift that is not finite or a failed
// buffer.
bool WrapImage(LImageBuffer& destination, const LImageBuffer& source, double b, double c, bool mirror) {
  if (!source.IsValid() || !std::isfinite(b) || !std::isfinite(c)) return false;
  auto& src = const_cast<LImageBuffer&>(source);
  if (!src.EnsureCpuMemory()) return false;
  destination.Allocate(source.Format());
  if (!destination.IsValid()) return false;
  const int32_t w = source.width, h = source.height, bpp = GetCursorPixelBytes(source.format);
  // fmod keeps the sign, so at width 100 a shift of 1.25 moves 25 columns right and -0.25 moves 25
  // columns left.
  const int32_t sx = static_cast<int32_t>(std::trunc(w * std::fmod(b, 1.0)));
  const int32_t sy = static_cast<int32_t>(std::trunc(h * std::fmod(c, 1.0)));
  const uint8_t* sbits = src.GetBits();
  uint8_t* dbits = destination.GetBits();
  for (int32_t y = 0; y < h; ++y) {
    int32_t g = y - sy;
    bool wrapped = g < 0 || g >= h;
    // The second modulo makes a negative remainder positive. With height 100 and a shift of 25,
    // row 0 wants row -25 and reads 75, or 24 when mirrored. Mirroring joins the picture at the
    // seam: row 24 reads 0, and so does row 25.
    g = ((g % h) + h) % h;
    if (mirror && wrapped) g = h - 1 - g;
    const uint8_t* srow = sbits + static_cast<uint64_t>(g) * source.stride0;
    uint8_t* d = dbits + static_cast<uint64_t>(y) * destination.stride0;
    for (int32_t x = 0; x < w; ++x, d += bpp) {
      int32_t k = x - sx;
      const bool wrappedX = k < 0 || k >= w;
      k = ((k % w) + w) % w;
      if (mirror && wrappedX) k = w - 1 - k;
      std::copy_n(srow + static_cast<uint64_t>(k) * bpp, bpp, d);
    }
  }
  return true;
}

int32_t DrawBorder(LImageBuffer& frame, double w, uint32_t colour) {
  if (!frame.IsValid() || frame.format != kPixelBgra32 || !frame.EnsureCpuMemory()) return 2;
  // The shorter side sets the width on both axes, so the band is equally thick all round: 0.1 of a
  // 1920 x 1080 frame is 108 pixels. A band below one pixel draws nothing.
  const int32_t band = static_cast<int32_t>(std::clamp(w, 0.0, 0.5) * std::min(frame.width, frame.height));
  if (band <= 0) return 0;
  // The colour has red in its low byte while the pixel starts with blue, so the order is reversed.
  // The border is opaque.
  const uint8_t bgra[4] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                           static_cast<uint8_t>(colour), 255};
  uint8_t* bits = frame.GetBits();
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* row = bits + static_cast<uint64_t>(y) * frame.stride0;
    const bool full = y < band || y >= frame.height - band;
    for (int32_t x = 0; x < frame.width; ++x)
      if (full || x < band || x >= frame.width - band) std::copy_n(bgra, 4, row + 4ull * x);
  }
  return 0;
}

bool BuildStyliseNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  for (const LStyliseStep& s : kSteps)
    if (s.typeId == effect.typeId) {
      // The output is assigned just when a type matches; otherwise it stays as the caller passed
      // it.
      out = LFrameSourcePtr(CheckedNew<LKernelEffectFilter>(upstream, effect, s.step));
      return true;
    }
  return false;
}
