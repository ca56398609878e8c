/*
 * Draws the effects that move pixels about, from mirror and ripple to split screen and raindrops.
 * BuildGeometryDistortionNode maps the effect's type id either to a render function given to the
 * shared LKernelEffectFilter or to a filter class with its own ReadFrame. Both kinds change the
 * frame in place, or draw into a second buffer and swap that in. The geometry sits in plain
 * functions after the nodes that work from their arguments alone, so the same time and seed give
 * the same ripple and drops.
 */
#include "effects/GeometryDistortionNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>

#include "base/containers/CheckedAlloc.h"
#include "base/media/PixelSizes.h"
#include "effects/EffectTypes.h"
#include "effects/KernelEffectFilter.h"
#include "effects/SplitScreenEffect.h"
#include "effects/TimingRotateEffects.h"
#include "effects/kernels/ThreadRandom.h"
#include "effects/kernels/TilesRenderer.h"
#include "effects/kernels/View360.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageScaling.h"
#include "frame/PixelFormat.h"
#include "frame/QuarterTurn.h"
#include "image/kernels/WarpKernels.h"
#include "project/Effect.h"

namespace {

constexpr double kTiny = std::numeric_limits<double>::epsilon();
// Sides beyond this are damaged settings, not pictures.
constexpr int64_t kLargestSide = 16384;

bool UsableBgra(LImageBuffer& frame) {
  return frame.IsValid() && frame.format == kPixelBgra32 && frame.width > 0 && frame.height > 0 && frame.GetBits();
}

// Keyed values that are NaN or infinite are replaced before a clamp or cast, since clamp lets NaN
// through and casting it to an integer is undefined.
double Finite(double v, double fallback = 0) { return std::isfinite(v) ? v : fallback; }

bool RenderMirror(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  if (!node.SwitchAt("enabled", p)) return true;
  return MirrorImage(frame.buffer, node.IntOf("mirrordirection", 0));
}

bool RenderTiles(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  if (!node.Effect().IsActive()) return true;
  LTilesRenderer renderer;
  renderer.tileCount = static_cast<float>(Finite(node.NumberAt("c", p, 20), 20));
  renderer.bevelFraction = static_cast<float>(std::clamp(Finite(node.NumberAt("p", p)), 0.0, 0.5));
  renderer.shape = node.IntOf("s", 0) == 1 ? 1 : 0;
  LQuietProgressSink quiet(&sink);
  return RenderTiles(renderer, quiet, frame.buffer) == 0;
}

bool RenderRipple(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  if (!node.SwitchAt("", p)) return true;
  // Displacement reads pixels away from the one it writes, so it needs a separate target. The swap
  // below then leaves the frame's old buffer in the node's scratch.
  LImageBuffer& out = node.scratch;
  out.Allocate(frame.buffer.Format());
  if (!out.IsValid()) {
    node.Fail(9);
    return false;
  }
  double wx = 0, wy = 0;
  // Takes the frame's time, not the effect's progress, so the waves run at the same speed however
  // long the effect is.
  RippleWaves(frame.time, &wx, &wy);
  const double g = Finite(node.NumberAt("intensity", p)) * 0.02;
  ApplyRippleDisplacement(g * wx, g * wy, out, frame.buffer);
  frame.buffer.Swap(out);
  return true;
}

bool RenderPlaceIn360(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  L360PlacementRenderer r;
  auto whole = [&](const char* key, double fallback) {
    return static_cast<int32_t>(std::clamp(Finite(node.NumberAt(key, p, fallback), fallback), -1e6, 1e6));
  };
  r.yaw = whole("h", 0);
  r.pitch = whole("v", 0);
  r.scale = whole("s", 100);
  LImageBuffer canvas;
  canvas.Allocate(frame.buffer.Format());
  LImageBuffer& out = node.scratch;
  out.Allocate(frame.buffer.Format());
  if (!canvas.IsValid() || !out.IsValid()) return false;
  canvas.Clear();
  // The first call takes the renderer and so picks another overload, not this function again. The
  // CPU version runs only if that one returns false.
  if (!RenderPlaceIn360(r, out, canvas, frame.buffer) && !RenderPlaceIn360Cpu(r, out, canvas, frame.buffer))
    return false;
  frame.buffer.Swap(out);
  return true;
}

// Rotate: a quarter turn, then the flips.
class LRotateFilter final : public LEffectFilter {
 public:
  LRotateFilter(const LFrameSourcePtr& upstream, const LRotateEffect& effect)
      : LEffectFilter(upstream, effect), effect_(effect) {}

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull()) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    const double p = GetProgress(frame.time);
    const int32_t r = effect_.TurnDegrees();
    LImageBuffer& in = frame.buffer;
    const int32_t bpp = BitsPerPixel(in.format) / 8;
    if (r % 90 != 0 || bpp < 2 || bpp > 4) return false;
    // A quarter turn either way swaps the sides: 1920 x 1080 at 90 or -90 becomes 1080 x 1920,
    // while 180 keeps them.
    const bool swap = r % 180 != 0;
    LImageBuffer out;
    out.Allocate(LImageFormat(in.format, swap ? in.height : in.width, swap ? in.width : in.height));
    if (!out.IsValid()) return false;
    LRotateCrop rect;
    rect.angle = r;
    rect.right = out.width;
    rect.bottom = out.height;
    if (RotateCropImage(out, in, r, bpp, rect) != 0 || sink.IsCancelled()) return false;
    // The flips act on the already turned picture, so the order matters: after a quarter turn its
    // width and height have changed places.
    const bool h = effect_.horizontalFlip.ValueAt(p) != 0, v = effect_.verticalFlip.ValueAt(p) != 0;
    const int32_t mode = h && v ? 3 : h ? 1 : v ? 2 : 0;
    if (mode != 0 && FlipImage(mode, out, out) != 0) return false;
    frame.buffer.Swap(out);
    return true;
  }

 private:
  LRotateEffect effect_;
};

// Split Screen: the picture inside its cell of a grid over the output,
// transparent elsewhere.
class LSplitScreenFilter final : public LEffectFilter {
 public:
  LSplitScreenFilter(const LFrameSourcePtr& upstream, const LSplitScreenEffect& effect, const LImageFormat& target)
      : LEffectFilter(upstream), effect_(effect) {
    if (target.width > 0 && target.height > 0 && target.width <= kLargestSide && target.height <= kLargestSide)
      format.image.Set(kPixelBgra32, target.width, target.height);
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    LImageBuffer& in = frame.buffer;
    if (!UsableBgra(in)) return false;
    const double p = GetProgress(frame.time);
    // The node's size is used only if both sides are set, so a width from one source never meets a
    // height from the other.
    const int64_t outW = format.image.width > 0 && format.image.height > 0 ? format.image.width : in.width;
    const int64_t outH = format.image.width > 0 && format.image.height > 0 ? format.image.height : in.height;
    LSplitPlacement at;
    if (!PlaceSplitPart(effect_.columns, effect_.rows, effect_.partIndex, effect_.mode, effect_.scale.ValueAt(p),
                        effect_.hbias.ValueAt(p), effect_.vbias.ValueAt(p), outW, outH, in.width, in.height, &at))
      return false;
    LImageBuffer out;
    out.Allocate(LImageFormat(kPixelBgra32, static_cast<int32_t>(outW), static_cast<int32_t>(outH)));
    if (!out.IsValid()) return false;
    out.Clear();
    if (at.width >= 1 && at.height >= 1 && at.width <= kLargestSide && at.height <= kLargestSide) {
      LImageBuffer scaled;
      scaled.Allocate(LImageFormat(kPixelBgra32, static_cast<int32_t>(at.width), static_cast<int32_t>(at.height)));
      if (!scaled.IsValid()) return false;
      ScaleImageSmooth(scaled, in);
      // Only the part of the picture inside the cell shows.
      const int64_t left = std::max(at.x, at.cellLeft), top = std::max(at.y, at.cellTop);
      // cellRight and cellBottom are inclusive, hence the minus 1 here and the plus 1 in the copy.
      // A picture 300 wide at x = 150 ends at column 449.
      const int64_t right = std::min(at.x + at.width - 1, at.cellRight);
      const int64_t bottom = std::min(at.y + at.height - 1, at.cellBottom);
      const uint8_t* sbits = scaled.GetBits();
      uint8_t* dbits = out.GetBits();
      for (int64_t y = top; y <= bottom; ++y) {
        if (left > right) break;
        std::memcpy(dbits + y * out.stride0 + left * 4, sbits + (y - at.y) * scaled.stride0 + (left - at.x) * 4,
                    static_cast<size_t>(right - left + 1) * 4);
      }
    }
    frame.buffer.Swap(out);
    return true;
  }

 private:
  LSplitScreenEffect effect_;
};

// Raindrops: a schedule of drops seeded once per node.
class LRaindropsFilter final : public LEffectFilter {
 public:
  // One seed serves for the node's life: the schedule is rebuilt for every frame, and with another
  // seed the drops would jump between frames.
  LRaindropsFilter(const LFrameSourcePtr& upstream, const LEffect& effect)
      : LEffectFilter(upstream), effect_(effect.Clone()), seed_(static_cast<uint32_t>(NextThreadRandom())) {
    if (!effect_) BecomeNull(kFrameNullUnusable);
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull()) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    const double p = GetProgress(frame.time);
    const double d = EffectNumberAt(*effect_, "dropspersec", p);
    // The negated test also catches a NaN rate, which compares false.
    if (!EffectSwitchAt(*effect_, "", p) || !(std::abs(d) > kTiny)) return true;
    LImageBuffer& image = frame.buffer;
    if (!UsableBgra(image)) return false;
    const int32_t base = static_cast<int32_t>(std::min(image.width, image.height) * 0.1);
    // Rings are drawn in turn on the same image, so where two overlap the later one bends the
    // earlier.
    for (const LRaindrop& drop : ScheduleRaindrops(seed_, d, frame.time))
      RenderRaindropRing(image, drop, base, frame.time);
    return true;
  }

 private:
  std::unique_ptr<LEffect> effect_;
  uint32_t seed_;
};

// Steps the state and returns a well-mixed 64-bit value, so neighbouring drop numbers get
// unrelated results.
uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

// Mode 0 copies left onto right and 1 right onto left; 2 copies top onto bottom and 3 bottom onto
// top. For a width of 6, b is 3, so mode 0 fills column 3 from 2, 4 from 1 and 5 from 0.
bool MirrorImage(LImageBuffer& frame, int32_t mode) {
  if (mode < 0 || mode > 3 || !UsableBgra(frame)) return false;
  const int32_t w = frame.width, h = frame.height;
  const int32_t b = static_cast<int32_t>((w + 1) * 0.5);
  uint8_t* bits = frame.GetBits();
  if (mode >= 2) {
    for (int32_t i = 0; i < h / 2; ++i) {
      uint8_t* top = bits + static_cast<uint64_t>(i) * frame.stride0;
      uint8_t* bottom = bits + static_cast<uint64_t>(h - 1 - i) * frame.stride0;
      if (mode == 2) std::memcpy(bottom, top, static_cast<size_t>(w) * 4);
      else std::memcpy(top, bottom, static_cast<size_t>(w) * 4);
    }
    return true;
  }
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bits + static_cast<uint64_t>(y) * frame.stride0);
    if (mode == 0) {
      for (int32_t x = b; x < w; ++x) row[x] = row[2 * b - 1 - x];
    } else {
      for (int32_t x = 0; x < w - b; ++x) row[x] = row[w - 1 - x];
    }
  }
  return true;
}

bool PlaceSplitPart(int32_t columns, int32_t rows, uint32_t partIndex, int32_t mode, double scale, double hbias,
                    double vbias, int64_t outWidth, int64_t outHeight, int64_t frameWidth, int64_t frameHeight,
                    LSplitPlacement* out) {
  if (columns <= 0 || rows <= 0 || frameWidth <= 0 || frameHeight <= 0 || outWidth <= 0 || outHeight <= 0 || !out)
    return false;
  // Parts count along the rows: with 3 columns, part 4 is column 1 of row 1, both from 0.
  const uint64_t column = partIndex % static_cast<uint32_t>(columns);
  const uint64_t row = partIndex / static_cast<uint32_t>(columns);
  const uint64_t W = static_cast<uint64_t>(outWidth), H = static_cast<uint64_t>(outHeight);
  LSplitPlacement at;
  // Each edge is a rounded-down share of the whole, so neighbours meet without gap or overlap: 100
  // pixels in 3 columns give 0 to 32, 33 to 65 and 66 to 99.
  at.cellLeft = static_cast<int64_t>(column * W / columns);
  at.cellRight = static_cast<int64_t>(W * (column + 1) / columns) - 1;
  at.cellTop = static_cast<int64_t>(row * H / rows);
  at.cellBottom = static_cast<int64_t>(H * (row + 1) / rows) - 1;
  const double cellW = static_cast<double>(at.cellRight - at.cellLeft + 1);
  const double cellH = static_cast<double>(at.cellBottom - at.cellTop + 1);
  const double fw = static_cast<double>(frameWidth), fh = static_cast<double>(frameHeight);
  double factor;
  // Mode 0 covers the whole output, 1 fits inside the cell and 2 covers the cell. For a 600 x 1000
  // picture on 1800 x 1000 with 3 x 2 cells of 600 x 500 the factors are 3, 0.5 and 1.
  switch (mode) {
    case 0: factor = std::max(static_cast<double>(W) / fw, static_cast<double>(H) / fh); break;
    case 1: factor = std::min(cellW / fw, cellH / fh); break;
    case 2: factor = std::max(cellW / fw, cellH / fh); break;
    default: return false;
  }
  factor *= Finite(scale, 1);
  // Sizes are capped so a damaged scale cannot ask for a huge picture.
  const double limit = static_cast<double>(kLargestSide);
  // A negative scale ends as size 0, for which the split filter draws nothing.
  at.width = static_cast<int64_t>(std::clamp(fw * factor + 0.5, 0.0, limit));
  at.height = static_cast<int64_t>(std::clamp(fh * factor + 0.5, 0.0, limit));
  // Bias 0 sets the picture against the cell's left edge and 1 against the right. A picture wider
  // than its cell has negative room: (600 - 1000) x 0.5 + 0.5 is -199.5, cut to 199 pixels left of
  // the cell.
  at.x = at.cellLeft + static_cast<int64_t>(std::clamp(Finite(hbias) * (cellW - at.width) + 0.5, -4 * limit, 4 * limit));
  at.y = at.cellTop + static_cast<int64_t>(std::clamp(Finite(vbias) * (cellH - at.height) + 0.5, -4 * limit, 4 * limit));
  *out = at;
  return true;
}

// With t in ms, x rises from 0 to 100 in 3 s, then swings between 100 and -100 every 6 s; y rises
// to 100 in 2 s, then runs an 8 s cycle between -100 and 200. Each piece starts at the value where
// the last ended, so the picture does not jump.
void RippleWaves(int64_t t, double* wx, double* wy) {
  double x, y;
  if (t <= 3000) {
    x = t / 30.0;
  } else {
    const double c = static_cast<double>(t % 6000);
    x = c <= 3000 ? c * 200 / 3000 - 100 : 100 - (c - 3000) * 200 / 3000;
  }
  if (t <= 2000) {
    y = t * 0.05;
  } else {
    const double a = static_cast<double>(t % 8000);
    y = a <= 2000 ? 200 - a * 0.05 : a <= 4000 ? 100 - (a - 2000) * 0.1 : (a - 4000) * 0.075 - 100;
  }
  *wx = x / 9000;
  *wy = y / 9000;
}

std::vector<LRaindrop> ScheduleRaindrops(uint32_t seed, double dropsPerSecond, int64_t t) {
  std::vector<LRaindrop> drops;
  // A rate beyond 1000 a second would only cost time; below one a minute
  // nothing shows.
  const double d = std::clamp(Finite(dropsPerSecond), 0.0, 1000.0);
  if (d < 1.0 / 60) return drops;
  // f is the whole number of ms between drops and g how many fit in a second, the time a ring
  // lives. For 5 drops a second at t = 1700, f is 200, started 8, n 5 and k0 3, so drops 3 to 7
  // with starts 600 to 1400 are returned.
  const uint64_t f = static_cast<uint64_t>(1000 / d);
  if (f == 0 || t < 0) return drops;
  const uint64_t g = 1000 / f;
  const uint64_t started = std::max<uint64_t>(1, static_cast<uint64_t>(t) / f);
  const uint64_t n = std::min(g, started);
  const uint64_t k0 = started - n;
  for (uint64_t k = 0; k < n; ++k) {
    // Each drop's own generator: no draws replayed to reach it.
    uint64_t mix = (static_cast<uint64_t>(seed) << 32) ^ (k0 + k);
    LXorshiftState s;
    // The state comes from the seed and the drop's number alone, so a drop keeps its size and
    // place in every frame that shows it.
    const uint64_t a = SplitMix(mix), b = SplitMix(mix);
    // An xorshift state of all zeros yields only zeros; the set bit rules that out.
    s.x = static_cast<uint32_t>(a) | 1, s.y = static_cast<uint32_t>(a >> 32);
    s.z = static_cast<uint32_t>(b), s.w = static_cast<uint32_t>(b >> 32);
    LRaindrop drop;
    drop.startMs = static_cast<int64_t>(f * (k0 + k));
    drop.size = (s.Next() % 7001 + 3000) * 0.0001;
    drop.x = (s.Next() % 10001) * 0.0001;
    drop.y = (s.Next() % 10001) * 0.0001;
    drops.push_back(drop);
  }
  return drops;
}

void RenderRaindropRing(LImageBuffer& frame, const LRaindrop& drop, int32_t baseRadius, int64_t t) {
  if (!UsableBgra(frame)) return;
  const int32_t W = frame.width, H = frame.height;
  // The ring's age in seconds, held at 1: from then on shift and light are both 0, so a finished
  // drop changes nothing.
  const double a = std::clamp((t - drop.startMs) / 1000.0, 0.0, 1.0);
  const double f = std::max(1, std::min(W, H) / 128);
  // The final radius. With a shorter side of 1080, base 108 and size 0.5, m is 54, so half a
  // second in the ring is at 27, with f = 8 pixels to either side.
  const double m = std::max(4.0, std::trunc(baseRadius * drop.size));
  const double rho = m * a;
  // Until the ring has outgrown its own half-width nothing is drawn, which also covers a drop that
  // has not started.
  if (rho < f) return;
  const double cx = W * drop.x, cy = H * drop.y;
  const int32_t x0 = std::max(0, static_cast<int32_t>(cx - rho - f - 1));
  const int32_t x1 = std::min(W - 1, static_cast<int32_t>(cx + rho + f + 1));
  const int32_t y0 = std::max(0, static_cast<int32_t>(cy - rho - f - 1));
  const int32_t y1 = std::min(H - 1, static_cast<int32_t>(cy + rho + f + 1));
  if (x0 > x1 || y0 > y1) return;
  // Read from a copy of the ring's box so displaced reads see the input.
  const int32_t bw = x1 - x0 + 1, bh = y1 - y0 + 1;
  std::vector<uint32_t> box(static_cast<size_t>(bw) * bh);
  uint8_t* bits = frame.GetBits();
  for (int32_t y = 0; y < bh; ++y)
    std::memcpy(&box[static_cast<size_t>(y) * bw], bits + static_cast<uint64_t>(y0 + y) * frame.stride0 + x0 * 4ull,
                static_cast<size_t>(bw) * 4);
  for (int32_t y = y0; y <= y1; ++y) {
    uint8_t* row = bits + static_cast<uint64_t>(y) * frame.stride0;
    for (int32_t x = x0; x <= x1; ++x) {
      const double dx = x - cx, dy = y - cy, dist = std::sqrt(dx * dx + dy * dy);
      if (std::abs(rho - dist) > f) continue;
      // c falls from 1 on the ring's middle line to 0 at its edges, and the shift does the
      // reverse, from 0 to f x (1 - a). Pixels inside the line sample nearer the centre, those
      // outside farther out.
      const double k = std::abs(rho - dist) / f * std::numbers::pi / 2;
      const double c = std::cos(k) * std::cos(k);
      double shift = (1 - std::sin(c * std::numbers::pi / 2)) * f * (1 - a);
      if (dist >= rho) shift = -shift;
      const double nx = dist > 0 ? dx / dist : 0, ny = dist > 0 ? dy / dist : 0;
      const int32_t sx = std::clamp(static_cast<int32_t>(std::lround(x - nx * shift)), x0, x1);
      const int32_t sy = std::clamp(static_cast<int32_t>(std::lround(y - ny * shift)), y0, y1);
      uint8_t src[4];
      std::memcpy(src, &box[static_cast<size_t>(sy - y0) * bw + (sx - x0)], 4);
      // Light is strongest toward the lower right and upper left, where nx + ny is largest in
      // size, and absent along the other diagonal. Straight to the right, on the middle line at
      // half age, it adds 38.
      const int32_t light = static_cast<int32_t>(c * 255 * (1 - a) * std::abs(nx + ny) * 0.3);
      uint8_t* q = row + x * 4ull;
      for (int ch = 0; ch < 3; ++ch) q[ch] = static_cast<uint8_t>(std::min(255, src[ch] + light));
      q[3] = src[3];
    }
  }
}

bool BuildGeometryDistortionNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                                 const LImageFormat& target) {
  LKernelRenderStep step = nullptr;
  switch (effect.typeId) {
    case kEffectTypeMirror: step = RenderMirror; break;
    case kEffectTypeTiles: step = RenderTiles; break;
    case kEffectTypeRipple: step = RenderRipple; break;
    case kEffectTypePlaceIn360: step = RenderPlaceIn360; break;
    case kEffectTypeRaindrops: out = LFrameSourcePtr(CheckedNew<LRaindropsFilter>(upstream, effect)); return true;
    case kEffectTypeRotate:
      if (const auto* r = dynamic_cast<const LRotateEffect*>(&effect)) {
        out = LFrameSourcePtr(CheckedNew<LRotateFilter>(upstream, *r));
        return true;
      }
      return false;
    case kEffectTypeSplitScreen:
      if (const auto* s = dynamic_cast<const LSplitScreenEffect*>(&effect)) {
        out = LFrameSourcePtr(CheckedNew<LSplitScreenFilter>(upstream, *s, target));
        return true;
      }
      return false;
    default: return false;
  }
  out = LFrameSourcePtr(CheckedNew<LKernelEffectFilter>(upstream, effect, step));
  return true;
}
