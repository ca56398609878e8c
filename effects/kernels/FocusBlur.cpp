/*
 * Blurs a frame by one of two routes, chosen in Apply by the mode given to SetParams. Modes 0 and
 * 3 build a map of blur shares from 0 to 1 and reuse it until geometry or mode changes;
 * VariableBlur then runs box passes whose radius is the map entry times maximumRadius. Modes 1 and
 * 2 go to DirectionalBlur, which works out each pixel's averaging line directly. SetParams must
 * come before Apply, because the frame has to match the stored width and height.
 */
#include "effects/kernels/FocusBlur.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"

namespace {

int64_t RoundHalfAway(double v) { return static_cast<int64_t>(std::llround(v)); }

// One pass of the variable box blur: each row of source (rows of length n)
// into the transposed destination; radius by the map entry of the pixel.
int32_t VariableBoxBlurPass(LProgressSink& sink, const uint8_t* source, uint64_t sourceStride, int32_t rows,
                            int32_t n, uint8_t* destination, uint64_t destinationStride, const float* map,
                            int32_t mapWidth, bool transposedMap, float maximumRadius) {
  // Running totals with a leading zero entry turn a box sum into a subtraction, so the cost of a
  // pixel does not grow with its radius.
  std::vector<int64_t> sums(static_cast<size_t>(n + 1) * 4);
  for (int32_t row = 0; row < rows; ++row) {
    const uint8_t* s = source + static_cast<uint64_t>(row) * sourceStride;
    for (int c = 0; c < 4; ++c) sums[c] = 0;
    for (int32_t k = 0; k < n; ++k)
      for (int c = 0; c < 4; ++c) sums[(k + 1) * 4 + c] = sums[k * 4 + c] + s[k * 4 + c];
    if (sink.IsCancelled()) return 1;
    // The sum of [a, b] with ends beyond the row repeating the end pixels.
    auto boxSum = [&](int64_t a, int64_t b, int c) {
      int64_t total = 0;
      // With k = 1 and f = 3 the box starts at -2: pixel 0 is counted two extra times, and the
      // divisor 2f + 1 = 7 stays right.
      if (a < 0) total += -a * s[c], a = 0;
      if (b > n - 1) total += (b - (n - 1)) * s[(n - 1) * 4 + c], b = n - 1;
      if (a <= b) total += sums[(b + 1) * 4 + c] - sums[a * 4 + c];
      return total;
    };
    for (int32_t k = 0; k < n; ++k) {
      // The map keeps the frame's orientation; in the second pass a row is a frame column, so the
      // indices swap.
      const float m = transposedMap ? map[static_cast<size_t>(k) * mapWidth + row] : map[static_cast<size_t>(row) * mapWidth + k];
      const double e = m * maximumRadius;
      const int64_t f = static_cast<int64_t>(e);
      // A fractional radius blends two whole boxes: e = 2.25 takes 0.75 of the 5-wide average and
      // 0.25 of the 7-wide one, so the blur grows smoothly. At e = 0 the pixel is copied
      // unchanged.
      const double w = e - f;
      uint8_t* d = destination + static_cast<uint64_t>(k) * destinationStride + static_cast<uint64_t>(row) * 4;
      for (int c = 0; c < 4; ++c) {
        const int64_t small = boxSum(k - f, k + f, c) / (2 * f + 1);
        const int64_t large = boxSum(k - f - 1, k + f + 1, c) / (2 * f + 3);
        d[c] = static_cast<uint8_t>(std::clamp<int64_t>(static_cast<int64_t>(large * w + small * (1 - w)), 0, 255));
      }
    }
  }
  return 0;
}

}  // namespace

void LFocusBlur::SetParams(const LFocusGeometry& g, int32_t mode) {
  // Has to be compared before the new geometry is stored. maximumRadius is left out: the map holds
  // shares only, so the radius can change without a rebuild.
  const bool same = mapValid_ && g.inner == geometry_.inner && g.outer == geometry_.outer &&
                    g.centreX == geometry_.centreX && g.centreY == geometry_.centreY && g.width == geometry_.width &&
                    g.height == geometry_.height && mode == mode_;
  geometry_ = g;
  mode_ = mode;
  if (!same) mapValid_ = false;
  if (mode == 1 || mode == 2) {
    std::vector<float>().swap(map_);
    mapValid_ = false;
  }
}

int32_t LFocusBlur::Apply(LProgressSink& sink, LImageBuffer& frame) {
  if (!frame.IsValid() || frame.format != kPixelBgra32 || frame.width != geometry_.width ||
      frame.height != geometry_.height || frame.width <= 0 || frame.height <= 0 || !frame.GetBits())
    return 2;
  if (mode_ == 1 || mode_ == 2) return DirectionalBlur(sink, frame);
  if (mode_ != 0 && mode_ != 3) return 2;
  if (!mapValid_) {
    // A cancelled or failed build leaves mapValid_ false, so the next call starts afresh.
    const int32_t r = BuildMap(sink);
    if (r != 0) return r;
  }
  return VariableBlur(sink, frame);
}

int32_t LFocusBlur::BuildMap(LProgressSink& sink) {
  const int32_t W = geometry_.width, H = geometry_.height;
  try {
    // Starts at full blur, so only the square around the outer radius has to be worked out.
    map_.assign(static_cast<size_t>(W) * H, 1.0f);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  const double cx = static_cast<double>(RoundHalfAway(geometry_.centreX));
  const double cy = static_cast<double>(RoundHalfAway(geometry_.centreY));
  const double inner = geometry_.inner, span = geometry_.outer - geometry_.inner;
  const int64_t x0 = RoundHalfAway(cx - geometry_.outer), x1 = RoundHalfAway(cx + geometry_.outer);
  const int64_t y0 = RoundHalfAway(cy - geometry_.outer), y1 = RoundHalfAway(cy + geometry_.outer);
  for (int64_t y = std::max<int64_t>(0, y0); y <= std::min<int64_t>(H - 1, y1); ++y) {
    if (sink.IsCancelled()) return 1;
    for (int64_t x = std::max<int64_t>(0, x0); x <= std::min<int64_t>(W - 1, x1); ++x) {
      double value;
      if (mode_ == 0) {
        const double a = std::max(0.0, std::sqrt((y - cy + 0.5) * (y - cy + 0.5) + (x - cx + 0.5) * (x - cx + 0.5)) - inner);
        // With inner 100 and outer 200 a pixel 150 away gets 0.5; a span of 0 gives a hard edge
        // instead of a division by zero.
        value = a > span || span <= 0 ? (a > 0 ? 1.0 : 0.0) : a / span;
      } else {
        // The excess over inner along each axis; the larger one decides, squared for a softer
        // start: 50 of a span of 100 gives 0.25.
        const double u = std::abs(x - cx) + 0.5 - inner, v = std::abs(y - cy) + 0.5 - inner;
        if (u < 0 && v < 0) value = 0;
        else if (u > span && v > span) value = 1;
        else value = span > 0 ? std::min(1.0, std::pow(std::max(u, v) / span, 2)) : 1;
      }
      map_[static_cast<size_t>(y) * W + x] = static_cast<float>(value);
    }
  }
  mapValid_ = true;
  return 0;
}

int32_t LFocusBlur::DirectionalBlur(LProgressSink& sink, LImageBuffer& frame) {
  if (sink.IsCancelled()) return 1;
  const int32_t W = frame.width, H = frame.height;
  // Samples come from the untouched frame and results go to out, since pixels written in place
  // would feed their neighbours. A cancel therefore leaves the frame as it was.
  LImageBuffer out;
  out.Allocate(frame.Format());
  if (!out.IsValid()) return 2;
  const int64_t cx = RoundHalfAway(geometry_.centreX), cy = RoundHalfAway(geometry_.centreY);
  const double inner = geometry_.inner, span = geometry_.outer - geometry_.inner;
  const bool rotational = mode_ == 1;
  const uint8_t* src = frame.GetBits();
  uint8_t* dst = out.GetBits();
  const uint64_t ss = frame.stride0, ds = out.stride0;
  std::atomic<bool> cancelled{false};
  auto rows = [&](int32_t from, int32_t to) {
    for (int32_t y = from; y < to && !cancelled.load(std::memory_order_relaxed); ++y) {
      for (int32_t x = 0; x < W; ++x) {
        uint8_t* d = dst + static_cast<uint64_t>(y) * ds + x * 4ull;
        const uint8_t* here = src + static_cast<uint64_t>(y) * ss + x * 4ull;
        // The centre has no direction: D is 0 there and would be divided by.
        if (x == cx && y == cy) {
          std::memcpy(d, here, 4);
          continue;
        }
        const double dx = static_cast<double>(x - cx), dy = static_cast<double>(y - cy);
        const double D = std::sqrt(dx * dx + dy * dy);
        const double t = span > 0 ? std::clamp((D - inner) / span, 0.0, 1.0) : (D > inner ? 1.0 : 0.0);
        const int64_t n = RoundHalfAway(t * maximumRadius);
        // An offset of (3, 4) has D = 5: mode 2 steps along (0.6, 0.8), mode 1 along the tangent
        // (-0.8, 0.6), a straight line in place of the arc.
        const double ux = rotational ? -dy / D : dx / D, uy = rotational ? dx / D : dy / D;
        int64_t sum[3] = {}, count = 0;
        for (int64_t k = -n; k <= n; ++k) {
          const int64_t sx = x + RoundHalfAway(k * ux), sy = y + RoundHalfAway(k * uy);
          if (sx < 0 || sy < 0 || sx >= W || sy >= H) continue;
          const uint8_t* s = src + static_cast<uint64_t>(sy) * ss + static_cast<uint64_t>(sx) * 4;
          sum[0] += s[0], sum[1] += s[1], sum[2] += s[2];
          ++count;
        }
        if (count == 0) count = 1;
        d[0] = static_cast<uint8_t>(sum[0] / count), d[1] = static_cast<uint8_t>(sum[1] / count);
        d[2] = static_cast<uint8_t>(sum[2] / count), d[3] = 255;
      }
    }
  };
  // Rows split over the processors; the caller's thread takes the first band.
  const int32_t threads = std::clamp<int32_t>(static_cast<int32_t>(std::thread::hardware_concurrency()), 1,
                                              std::max(1, H / 16));
  std::vector<std::thread> workers;
  const int32_t band = (H + threads - 1) / threads;
  for (int32_t i = 1; i < threads; ++i) {
    const int32_t from = i * band, to = std::min(H, from + band);
    // Rounding the band up can use up the rows early: 321 rows over 20 threads make bands of 17,
    // and the last would start at 323.
    if (from >= to) break;
    try {
      workers.emplace_back(rows, from, to);
    } catch (...) {
      rows(from, to);  // no thread: this one does the band
    }
  }
  rows(0, std::min(H, band));
  // The workers use locals of this function by reference, so they must all end before it returns.
  for (std::thread& t : workers) t.join();
  if (sink.IsCancelled()) return 1;
  frame.Swap(out);
  sink.SetProgress(1);
  return 0;
}

int32_t LFocusBlur::VariableBlur(LProgressSink& sink, LImageBuffer& frame) {
  const int32_t W = frame.width, H = frame.height;
  LImageBuffer turned;
  // Width and height are swapped because each pass writes transposed; the second pass turns the
  // picture back.
  turned.Allocate(LImageFormat(kPixelBgra32, H, W));
  if (!turned.IsValid()) return 2;
  turned.Clear();
  // Repeating a box blur brings it close to a bell-shaped one. Each round writes into frame, so a
  // cancelled call can leave it partly blurred.
  for (int round = 0; round < 3; ++round) {
    sink.SetProgress(round / 3.0);
    int32_t r = VariableBoxBlurPass(sink, frame.GetBits(), frame.stride0, H, W, turned.GetBits(), turned.stride0,
                                    map_.data(), W, false, maximumRadius);
    if (r == 0)
      r = VariableBoxBlurPass(sink, turned.GetBits(), turned.stride0, W, H, frame.GetBits(), frame.stride0,
                              map_.data(), W, true, maximumRadius);
    if (r != 0) return r;
  }
  return 0;
}
