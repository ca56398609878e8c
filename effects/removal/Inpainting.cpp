/*
 * Makes up masked pixels by spreading the colours around them inward. A tile is cut from the
 * frame, turned into float values with a known flag per pixel, and solved from coarse to fine: the
 * image is halved recursively until it is tiny, that level is filled, and each answer is copied up
 * as the starting guess of the finer level and smoothed there. Known pixels are read but not
 * changed, so they act as fixed borders. Cancelling is polled between levels, not inside the
 * sweeps.
 */
#include "effects/removal/Inpainting.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "effects/removal/MaskTiles.h"
#include "frame/ImageBlend.h"
#include "frame/ImageBuffer.h"

namespace {

// One level of the pyramid: three channel planes and which pixels are known.
struct LFillLevel {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<float> values;  // 3 x width x height, channel-interleaved
  std::vector<uint8_t> known;
};

// Gauss-Seidel with over-relaxation on the unknown pixels: each moves to the
// mean of its neighbours inside the image (reflecting edges).
void Relax(LFillLevel& level, int iterations) {
  const int32_t w = level.width, h = level.height;
  // Over-relaxation steps past the neighbour mean to converge sooner: a value of 100 with a mean
  // of 110 becomes 100 + 1.7 x 10 = 117. The factor must stay below 2, or the sweeps no longer
  // converge.
  const float omega = 1.7f;
  for (int it = 0; it < iterations; ++it) {
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const size_t at = static_cast<size_t>(y) * w + x;
        if (level.known[at]) continue;
        float sum[3] = {0, 0, 0};
        int n = 0;
        auto add = [&](int32_t nx, int32_t ny) {
          // Neighbours outside the image are left out of the mean, so a corner pixel averages two
          // values instead of four.
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
          const float* v = &level.values[(static_cast<size_t>(ny) * w + nx) * 3];
          sum[0] += v[0];
          sum[1] += v[1];
          sum[2] += v[2];
          ++n;
        };
        add(x - 1, y);
        add(x + 1, y);
        add(x, y - 1);
        add(x, y + 1);
        // Happens only in a 1 x 1 level; the pixel keeps its value and the division by n is
        // avoided.
        if (n == 0) continue;
        float* v = &level.values[at * 3];
        for (int c = 0; c < 3; ++c) v[c] += omega * (sum[c] / n - v[c]);
      }
    }
  }
}

// Fills the unknown pixels of the level from a half-size level below it,
// then relaxes. False when cancelled.
bool FillLevel(LFillLevel& level, LProgressSink& sink, int depth) {
  if (sink.IsCancelled()) return false;
  const int32_t w = level.width, h = level.height;
  // One short side is enough to stop. A side of 100 goes through 50, 25, 13 and 7 to 4 and ends
  // here.
  if (w <= 4 || h <= 4 || depth > 16) {
    // The coarsest level starts from the mean of what is known.
    double mean[3] = {128, 128, 128};
    double total[3] = {0, 0, 0};
    int64_t count = 0;
    for (size_t i = 0; i < level.known.size(); ++i)
      if (level.known[i]) {
        for (int c = 0; c < 3; ++c) total[c] += level.values[i * 3 + c];
        ++count;
      }
    // With nothing known the mean stays at 128, and relaxing an even grey changes nothing.
    if (count > 0)
      for (int c = 0; c < 3; ++c) mean[c] = total[c] / count;
    for (size_t i = 0; i < level.known.size(); ++i)
      if (!level.known[i])
        for (int c = 0; c < 3; ++c) level.values[i * 3 + c] = static_cast<float>(mean[c]);
    Relax(level, 200);
    return true;
  }
  LFillLevel coarse;
  // Rounding up gives an odd last column or row its own coarse cell, which keeps x / 2 and y / 2
  // below in range: for w = 25, x = 24 maps to cell 12 of 13.
  coarse.width = (w + 1) / 2;
  coarse.height = (h + 1) / 2;
  coarse.values.assign(static_cast<size_t>(coarse.width) * coarse.height * 3, 0.0f);
  coarse.known.assign(static_cast<size_t>(coarse.width) * coarse.height, 0);
  for (int32_t cy = 0; cy < coarse.height; ++cy)
    for (int32_t cx = 0; cx < coarse.width; ++cx) {
      float sum[3] = {0, 0, 0};
      int n = 0;
      for (int32_t dy = 0; dy < 2; ++dy)
        for (int32_t dx = 0; dx < 2; ++dx) {
          const int32_t x = cx * 2 + dx, y = cy * 2 + dy;
          if (x >= w || y >= h) continue;
          const size_t at = static_cast<size_t>(y) * w + x;
          if (!level.known[at]) continue;
          for (int c = 0; c < 3; ++c) sum[c] += level.values[at * 3 + c];
          ++n;
        }
      // One known pixel of the four makes the cell known, and only known ones enter its mean, so
      // the masked colours do not leak into the coarse level.
      if (n == 0) continue;
      const size_t at = static_cast<size_t>(cy) * coarse.width + cx;
      coarse.known[at] = 1;
      for (int c = 0; c < 3; ++c) coarse.values[at * 3 + c] = sum[c] / n;
    }
  if (!FillLevel(coarse, sink, depth + 1)) return false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * w + x;
      if (level.known[at]) continue;
      const float* v = &coarse.values[(static_cast<size_t>(y / 2) * coarse.width + x / 2) * 3];
      for (int c = 0; c < 3; ++c) level.values[at * 3 + c] = v[c];
    }
  // The copied guess already carries the broad colours, so fewer sweeps are spent here than on the
  // coarsest level.
  Relax(level, 60);
  return !sink.IsCancelled();
}

}  // namespace

int InpaintOnCpu(const LImageBuffer& image, const LImageBuffer& mask, LImageBuffer& output, LProgressSink& sink) {
  LImageBuffer& source = const_cast<LImageBuffer&>(image);
  if (!source.IsValid() || source.format != kPixelBgra32) return 2;
  const int32_t w = source.width, h = source.height;
  const uint8_t* bits = source.GetBits();
  if (!bits) return 2;
  LFillLevel level;
  level.width = w;
  level.height = h;
  try {
    level.values.resize(static_cast<size_t>(w) * h * 3);
    level.known.resize(static_cast<size_t>(w) * h);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = bits + static_cast<uint64_t>(y) * source.stride0 + static_cast<uint64_t>(x) * 4;
      const size_t at = static_cast<size_t>(y) * w + x;
      // A pixel beyond the edge of a smaller mask counts as not masked and so stays known.
      level.known[at] = IsMaskedPixel(mask, x, y) ? 0 : 1;
      for (int c = 0; c < 3; ++c) level.values[at * 3 + c] = p[c];
    }
  sink.SetProgress(0.0);
  if (!FillLevel(level, sink, 0)) return 1;
  // The output is touched only after the fill has finished, so a cancelled call leaves its old
  // content in place.
  output.Reset();
  output.Allocate(LImageFormat(kPixelBgra32, w, h));
  uint8_t* out = output.IsValid() ? output.GetBits() : nullptr;
  if (!out) return 2;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * w + x;
      uint8_t* q = out + static_cast<uint64_t>(y) * output.stride0 + static_cast<uint64_t>(x) * 4;
      // Over-relaxation can overshoot the byte range, hence the clamp. Known pixels come back
      // exactly, as they went in as whole bytes.
      for (int c = 0; c < 3; ++c)
        q[c] = static_cast<uint8_t>(std::clamp(std::lround(level.values[at * 3 + c]), 0L, 255L));
      q[3] = 255;
    }
  sink.SetProgress(1.0);
  return 0;
}

int InpaintTile(LProgressSink& sink, LImageBuffer& output, const LImageBuffer& frame, int32_t x, int32_t y,
                int32_t width, int32_t height, const LImageBuffer& tileMask) {
  if (width <= 0 || height <= 0) return 2;
  LImageBuffer tile;
  if (!tile.Create(width, height, kPixelBgra32)) return 2;
  const uint8_t opaqueWhite[4] = {255, 255, 255, 255};
  if (!tile.IsValid() || tile.FillColor(opaqueWhite) != 0) return 2;
  CompositeImageRect(frame, tile, 0, 0, x, y, width, height);
  // Start 0.4, span 0.4: the inner 0.0 and 1.0 reach the outer sink as 0.4 and 0.8.
  LSubProgressSink networkSink(&sink, 0.4, 0.4);
  return InpaintOnCpu(tile, tileMask, output, networkSink);
}
