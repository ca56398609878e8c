/*
 * Draws film artefacts, grain, shadows and spotlights into BGRA32 frames passing through a render
 * chain. BuildFilmLightNode picks the node by type id. Noise, Shadow and Spotlight are step
 * functions run by the shared kernel filter; each reads its keyed values at progress p and changes
 * the frame. Old Film has its own filter class because it keeps jitter lists and a running random
 * state between frames. A step also returns true when there is nothing to draw.
 */
#include "effects/FilmLightNodes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "base/containers/CheckedAlloc.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/EffectTypes.h"
#include "effects/GaussianBoxKernel.h"
#include "effects/KernelEffectFilter.h"
#include "effects/kernels/ThreadRandom.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "project/Effect.h"

namespace {

constexpr double kTiny = std::numeric_limits<double>::epsilon();
constexpr int64_t kUnknownLength = 2147483647;

bool UsableBgra(LImageBuffer& frame) {
  return frame.IsValid() && frame.format == kPixelBgra32 && frame.width > 0 && frame.height > 0 && frame.GetBits();
}

double Finite(double v, double fallback = 0) { return std::isfinite(v) ? v : fallback; }

// Keeps the low eight bits instead of saturating: 300 gives 44 and -1 gives 255. The clamp comes
// first because converting a double beyond the int64 range is undefined.
uint8_t LowByte(double v) {
  return static_cast<uint8_t>(static_cast<int64_t>(std::clamp(Finite(v), -1e15, 1e15)) & 0xFF);
}

template <typename PixelOp>
void ForEachPixel(LImageBuffer& frame, PixelOp op) {
  uint8_t* bits = frame.GetBits();
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* q = bits + static_cast<uint64_t>(y) * frame.stride0;
    for (int32_t x = 0; x < frame.width; ++x, q += 4) op(q);
  }
}

bool RenderNoise(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  if (!UsableBgra(frame.buffer)) return false;
  AddGrain(frame.buffer, node.NumberAt("intensity", p), node.NumberAt("saturation", p),
           node.NumberAt("coverage", p, 100));
  return true;
}

bool RenderSpotlight(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  if (!node.Effect().IsActive()) return true;
  LSpotlightValues v;
  v.x = node.NumberAt("x", p), v.y = node.NumberAt("y", p);
  v.radius = node.NumberAt("ra", p, 50), v.softness = node.NumberAt("s", p, 1);
  v.red = LowByte(node.NumberAt("r", p)), v.green = LowByte(node.NumberAt("g", p));
  v.blue = LowByte(node.NumberAt("b", p));
  v.scaleX = std::clamp(Finite(node.NumberAt("rx", p, 100), 100), 1.0, 100.0);
  v.scaleY = std::clamp(Finite(node.NumberAt("ry", p, 100), 100), 1.0, 100.0);
  v.opacity = std::clamp(Finite(node.NumberAt("o", p, 1)), 0.0, 1.0);
  return DrawSpotlight(v, frame.buffer) == 0;
}

// Copies source onto destination at (x, y), clipped; both BGRA32.
void CopyAt(LImageBuffer& destination, LImageBuffer& source, int64_t x, int64_t y) {
  // With x = -5 the copy starts at destination column 0 and source column 5. Destination pixels
  // left uncovered keep their content.
  const int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
  const int64_t right = std::min<int64_t>(destination.width, x + source.width);
  const int64_t bottom = std::min<int64_t>(destination.height, y + source.height);
  if (left >= right || top >= bottom) return;
  const uint8_t* s = source.GetBits();
  uint8_t* d = destination.GetBits();
  for (int64_t row = top; row < bottom; ++row)
    std::memmove(d + row * destination.stride0 + left * 4, s + (row - y) * source.stride0 + (left - x) * 4,
                 static_cast<size_t>(right - left) * 4);
}

bool RenderShadow(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  LImageBuffer& image = frame.buffer;
  if (!UsableBgra(image)) return false;
  const int32_t W = image.width, H = image.height;
  const double angle = Finite(node.NumberAt("angle", p, 45)) * 0.01745329251;
  // Distance is a fraction of the longer side: 0.05 on 1920 x 1080 is 96 pixels, to the right at
  // angle 0.
  const double u = Finite(node.NumberAt("distance", p)) * std::max(W, H);
  const double fx = std::cos(angle) * u, fy = std::sin(angle) * u;
  // A shadow moved wholly out of the frame leaves the picture as it is. The negated tests keep the
  // integer offsets smaller than the frame.
  if (!(std::abs(fx) < W) || !(std::abs(fy) < H)) return true;
  const int64_t ox = static_cast<int64_t>(fx), oy = static_cast<int64_t>(fy);
  LImageBuffer silhouette;
  silhouette.Allocate(image.Format());
  if (!silhouette.IsValid()) return false;
  silhouette.Clear();
  CopyAt(silhouette, image, ox, oy);
  const uint8_t r = LowByte(node.NumberAt("r", p)), g = LowByte(node.NumberAt("g", p)),
                b = LowByte(node.NumberAt("b", p));
  const double opacity = Finite(node.NumberAt("opacity", p, 0.5));
  ForEachPixel(silhouette, [&](uint8_t* q) {
    if (q[3] == 0) return;
    q[0] = b, q[1] = g, q[2] = r;
    q[3] = static_cast<uint8_t>(std::clamp(q[3] * opacity, 0.0, 255.0));
  });
  LImageBuffer& shadow = node.scratch;
  shadow.Allocate(image.Format());
  if (!shadow.IsValid()) return false;
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, -std::clamp(Finite(node.NumberAt("blurriness", p, 10)), 0.0, 1000.0), true);
  LQuietProgressSink quiet(&sink);
  // With radius 0 or a failed blur the sharp silhouette becomes the shadow. Cancellation is tested
  // afterwards so that a cancelled frame is not delivered.
  if (kernel.radius == 0 || BlurFrame32(kernel, quiet, shadow, silhouette) != 0) shadow.CopyPixels(silhouette);
  if (sink.IsCancelled()) return false;
  // The picture over its shadow.
  const uint8_t* s = image.GetBits();
  uint8_t* d = shadow.GetBits();
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* sp = s + static_cast<uint64_t>(y) * image.stride0;
    uint8_t* dp = d + static_cast<uint64_t>(y) * shadow.stride0;
    for (int32_t x = 0; x < W; ++x, sp += 4, dp += 4) {
      const int32_t a = sp[3];
      // Rounded source-over: a = 128, picture 200 and shadow 100 give (25600 + 12700 + 127) / 255
      // = 150.
      for (int c = 0; c < 3; ++c) dp[c] = static_cast<uint8_t>((sp[c] * a + dp[c] * (255 - a) + 127) / 255);
      dp[3] = static_cast<uint8_t>(a + (dp[3] * (255 - a) + 127) / 255);
    }
  }
  // The result was built in node.scratch, so a swap hands it to the frame and leaves the old
  // picture as scratch.
  image.Swap(shadow);
  return true;
}

// Old Film: its jitter lists are made once per node from fixed seeds; spots
// and lines are seeded from the frame time, flicker runs on.
class LOldFilmFilter final : public LEffectFilter {
 public:
  // Clones the effect so that the node does not depend on the caller's object. Without a clone or
  // a known positive length the node becomes null and ReadFrame fails.
  LOldFilmFilter(const LFrameSourcePtr& upstream, const LEffect& effect)
      : LEffectFilter(upstream), effect_(effect.Clone()) {
    if (!effect_ || length <= 0 || length >= kUnknownLength) {
      BecomeNull(kFrameNullUnusable);
      return;
    }
    // Fixed seeds give clips of equal length the same shake. Changing the order of the draws below
    // would change both lists.
    state_ = {0x14A7D9F4, 0x2CF65E76, 0x0FC7D5CC, 0x19DA8DE6};
    for (double position : OldFilmJitterPositions(length)) {
      for (auto* list : {&jitterX_, &jitterY_}) {
        // The signed cast lets c run from -9 to 9, so v lies within -0.009 to 0.009 of the frame's
        // width or height.
        const int32_t c = static_cast<int32_t>(state_.Next()) % 10;
        const double v = (state_.Next() & 1) ? c * 0.001 : -c * 0.001;
        list->push_back({position, v});
      }
    }
    std::sort(jitterX_.begin(), jitterX_.end());
    std::sort(jitterY_.begin(), jitterY_.end());
  }

  // The order matters: brightness and monochrome come first, then spots, then lines; shake is last
  // and so moves the spots and lines with the picture.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    const double p = GetProgress(frame.time);
    const LEffect& e = *effect_;
    if (!EffectSwitchAt(e, "enable", p)) return true;
    LImageBuffer& image = frame.buffer;
    if (!UsableBgra(image)) return false;
    const bool flicker = EffectSwitchAt(e, "flicker", p), mono = EffectSwitchAt(e, "monochrome", p);
    // Brightness of 69 to 100 percent. Each flickering frame advances the node's state, so the
    // value depends on the frames rendered before, not on the time.
    const int32_t g = flicker ? static_cast<int32_t>(state_.Next() & 31) + 69 : 100;
    if (g != 100 || mono) {
      std::array<uint8_t, 256> t;
      for (int32_t i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((g * i + 50) / 100);
      ForEachPixel(image, [&](uint8_t* q) {
        if (mono) {
          // The weights add up to 256, so the index cannot exceed 255.
          const uint8_t v = t[(155 * q[1] + 76 * q[2] + 25 * q[0]) / 256];
          q[0] = q[1] = q[2] = v;
        } else {
          q[0] = t[q[0]], q[1] = t[q[1]], q[2] = t[q[2]];
        }
      });
    }
    const uint32_t tt = static_cast<uint32_t>(frame.time);
    // The same time gives the same seeds. The addends differ, so the four words cannot all be
    // zero, a state xorshift never leaves. Lines draw from this state after spots, so switching
    // spots off also changes the lines.
    LXorshiftState s{tt + 346544628u, tt + 754343542u, tt + 264754636u, tt + 433753574u};
    if (EffectSwitchAt(e, "spots", p)) DrawSpots(image, s);
    if (EffectSwitchAt(e, "lines", p)) {
      const int32_t k = static_cast<int32_t>(s.Next() % 3) + 1, d = std::max(1, image.width / 768);
      for (int32_t n = 0; n < k; ++n) {
        const uint32_t l = s.Next() & 127;
        const int32_t c = static_cast<int32_t>(s.Next() % static_cast<uint32_t>(image.width));
        uint8_t* bits = image.GetBits();
        for (int32_t y = 0; y < image.height; ++y) {
          uint8_t* q = bits + static_cast<uint64_t>(y) * image.stride0 + c * 4ull;
          // The line is cut at the right edge. The shift approximates q * l / 255: 200 with l =
          // 127 becomes 99.
          for (int32_t x = c; x < std::min(image.width, c + d); ++x, q += 4)
            for (int ch = 0; ch < 3; ++ch) q[ch] = static_cast<uint8_t>((q[ch] * l * 257 + 257) >> 16);
        }
      }
    }
    if (EffectSwitchAt(e, "shake", p)) {
      const double dx = JitterAt(jitterX_, p), dy = JitterAt(jitterY_, p);
      // CopyAt works from the top row down, so shifting down within one buffer would read rows
      // already overwritten. The uncovered margin keeps the unshifted picture.
      LImageBuffer copy;
      copy.Allocate(image.Format());
      if (!copy.IsValid() || !copy.CopyPixels(image)) return false;
      CopyAt(image, copy, static_cast<int64_t>(image.width * dx), static_cast<int64_t>(image.height * dy));
    }
    return true;
  }

 private:
  static double JitterAt(const std::vector<std::pair<double, double>>& list, double p) {
    if (list.empty()) return 0;
    if (p <= list.front().first) return list.front().second;
    if (p >= list.back().first) return list.back().second;
    // Pairing p with 1e300 puts an entry at exactly p before the search key, so next lies strictly
    // after p. The two tests above ensure that both neighbours exist.
    auto next = std::upper_bound(list.begin(), list.end(), std::make_pair(p, 1e300));
    auto prev = next - 1;
    const double span = next->first - prev->first;
    return span <= 0 ? prev->second : prev->second + (next->second - prev->second) * (p - prev->first) / span;
  }

  // 10 to 30 grey specks, each a short random walk of blocks.
  static void DrawSpots(LImageBuffer& image, LXorshiftState& s) {
    const int32_t count = static_cast<int32_t>(s.Next() % 21) + 10;
    const int32_t f = std::max(1, std::min(image.width, image.height) / 432);
    uint8_t* bits = image.GetBits();
    for (int32_t n = 0; n < count; ++n) {
      const int32_t cx = static_cast<int32_t>(s.Next() % static_cast<uint32_t>(image.width));
      const int32_t cy = static_cast<int32_t>(s.Next() % static_cast<uint32_t>(image.height));
      const int32_t len = static_cast<int32_t>(s.Next() % 20);
      const uint32_t v = s.Next() % 127;
      int32_t dir = static_cast<int32_t>(s.Next() & 3);
      int32_t x = cx, y = cy;
      for (int32_t m = 0; m < len + 4; ++m) {
        // The block at the walk's place: the grey speck over the frame.
        for (int32_t by = y; by < y + f; ++by)
          for (int32_t bx = x; bx < x + f; ++bx) {
            if (bx < 0 || by < 0 || bx >= image.width || by >= image.height) continue;
            uint8_t* q = bits + static_cast<uint64_t>(by) * image.stride0 + bx * 4ull;
            // v is both the grey level and its opacity: v = 100 over 200 gives (10000 + 31000) /
            // 255 = 160.
            for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>((v * v + q[c] * (255 - v)) / 255);
          }
        // The walk turns left on 0, right on 1 and goes straight otherwise. Steps of f make the
        // blocks adjoin; directions 0 to 3 are right, down, left, up.
        const uint32_t u = s.Next() & 3;
        if (u == 0) dir = (dir + 3) % 4;
        if (u == 1) dir = (dir + 1) % 4;
        x += dir == 0 ? f : dir == 2 ? -f : 0;
        y += dir == 1 ? f : dir == 3 ? -f : 0;
      }
    }
  }

  std::unique_ptr<LEffect> effect_;
  LXorshiftState state_;
  std::vector<std::pair<double, double>> jitterX_, jitterY_;
};

struct LFilmStep {
  int32_t typeId;
  LKernelRenderStep step;
};

constexpr LFilmStep kSteps[] = {
    {kEffectTypeNoise, RenderNoise},
    {kEffectTypeShadow, RenderShadow},
    {kEffectTypeSpotlight, RenderSpotlight},
};

}  // namespace

// Returns the positions from last to first, so the constructor sorts its lists. A 1200 ms clip has
// n = 19 and yields 20 points, from 0.95 down to 0; below 120 ms only 0 remains.
std::vector<double> OldFilmJitterPositions(int64_t lengthMs) {
  std::vector<double> positions;
  if (lengthMs <= 0) return positions;
  // A damaged length must not ask for millions of points: past the bound
  // they spread evenly over the clip.
  const int64_t n = std::max<int64_t>(0, lengthMs / 60 - 1);
  const int64_t count = std::min(n, kMostJitterPoints - 1);
  for (int64_t i = count; i >= 0; --i)
    positions.push_back(n == count ? 60.0 * static_cast<double>(i) / static_cast<double>(lengthMs)
                                   : static_cast<double>(i) / static_cast<double>(count + 1));
  return positions;
}

// Leaves the inside of the ellipse alone, fades from 0.7 of the radius to the full radius and
// colours what lies beyond. f comes from squared distances, which spares a square root per pixel.
int32_t DrawSpotlight(const LSpotlightValues& v, LImageBuffer& frame) {
  if (!UsableBgra(frame)) return 2;
  if (!(std::abs(v.opacity) > kTiny)) return 0;
  const double W = frame.width, H = frame.height;
  const double cx = W * 0.01 * Finite(v.x) + W * 0.5, cy = H * 0.01 * Finite(v.y) + H * 0.5;
  const double R = Finite(v.radius) * 0.01 * std::min(W, H);
  // Below a pixel the ellipse is a point and the fraction divides by zero.
  if (!(R >= 1)) return 0;
  // With R = 100, q is 4900 and span 5100: a pixel 70 away has f = 0, one 85 away about 0.456.
  const double q = std::trunc(0.7 * R * 0.7 * R);
  const double span = std::trunc(R * R) - q;
  if (!(span > 0)) return 0;
  // Scales below 100 stretch the measured distance: scaleX 50 doubles dx, which halves the
  // ellipse's width.
  const double sx = 100 / std::clamp(v.scaleX, 1.0, 100.0), sy = 100 / std::clamp(v.scaleY, 1.0, 100.0);
  const double soft = Finite(v.softness, 1), o = std::clamp(v.opacity, 0.0, 1.0);
  const uint8_t colour[3] = {v.blue, v.green, v.red};
  uint8_t* bits = frame.GetBits();
  for (int32_t row = 0; row < frame.height; ++row) {
    uint8_t* p = bits + static_cast<uint64_t>(row) * frame.stride0;
    const double dy = std::trunc((row - cy) * sy);
    for (int32_t col = 0; col < frame.width; ++col, p += 4) {
      const double dx = std::trunc((col - cx) * sx);
      const double f = (dx * dx + dy * dy - q) / span;
      if (f <= 0) continue;
      if (o >= 1 && f >= 1) {
        p[0] = colour[0], p[1] = colour[1], p[2] = colour[2], p[3] = 255;
        continue;
      }
      // Softness steepens the fade: at f = 0.456, softness 1 gives K = 116 and softness 2 gives
      // 232.
      const int32_t K = static_cast<int32_t>(std::min(255.0, std::trunc(f * 255 * soft)));
      for (int c = 0; c < 3; ++c) {
        const int32_t lit = (colour[c] * K + p[c] * (255 - K)) / 255;
        p[c] = o < 1 ? static_cast<uint8_t>((p[c] * (255 - 255 * o) + lit * 255 * o) / 255) : static_cast<uint8_t>(lit);
      }
    }
  }
  return 0;
}

void AddGrain(LImageBuffer& frame, double intensity, double saturation, double coverage) {
  const double a = Finite(intensity) * 0.01;
  const uint8_t k = static_cast<uint8_t>(static_cast<int32_t>(std::clamp(a, 0.0, 1.0) * 255));
  const double s = std::clamp(Finite(saturation) * 0.01, 0.0, 1.0);
  const int32_t m = static_cast<int32_t>(std::clamp(Finite(coverage), 0.0, 100.0));
  // Coverage below 1 truncates to m = 0 and must return before the division by m.
  if (k == 0 || m == 0 || !UsableBgra(frame)) return;
  const uint32_t r = static_cast<uint32_t>(10000 / m);
  const uint32_t e = static_cast<uint32_t>(s * 127);
  LXorshiftState g = DrawThreadXorshift();
  ForEachPixel(frame, [&](uint8_t* px) {
    // A pixel is changed with a chance of 100 in r: coverage 50 gives r = 200, half the pixels;
    // coverage 100 gives r = 100, every pixel.
    if (g.Next() % r >= 100) return;
    const uint32_t level = g.Next() % 255;
    uint8_t levels[3] = {static_cast<uint8_t>(level), static_cast<uint8_t>(level), static_cast<uint8_t>(level)};
    // Testing e avoids a modulo by zero and leaves the grain grey. The sum keeps its low byte, so
    // 250 plus 20 wraps to 14.
    if (e != 0)
      for (int c = 2; c >= 0; --c) levels[c] = static_cast<uint8_t>(level + g.Next() % e);  // red, green, blue
    for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>((levels[c] * k + px[c] * (255 - k)) / 255);
  });
}

// True means that the type belongs here; on false, out is left untouched.
bool BuildFilmLightNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  if (effect.typeId == kEffectTypeOldFilm) {
    out = LFrameSourcePtr(CheckedNew<LOldFilmFilter>(upstream, effect));
    return true;
  }
  for (const LFilmStep& s : kSteps)
    if (s.typeId == effect.typeId) {
      out = LFrameSourcePtr(CheckedNew<LKernelEffectFilter>(upstream, effect, s.step));
      return true;
    }
  return false;
}
