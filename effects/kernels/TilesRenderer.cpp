/*
 * Turns a frame into bevelled tiles, each tinted with the mean colour of the picture beneath it.
 * ComputeTileGeometry sets the tile size and row spacing, and BuildTileReliefMap draws one tile
 * whose alpha tells the bevel from the face. RenderTiles tries the GPU path, which feeds a map of
 * tile averages and the relief map to a shader in two passes, and falls back to RenderTilesCpu,
 * which lays the same relief over each tile itself. Both paths shift every other row by half a
 * tile and begin one row above the frame, so their layouts must change together.
 */
#include "effects/kernels/TilesRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/threads/ProgressSink.h"
#include "effects/kernels/KernelGpuPasses.h"
#include "frame/ImageGpu.h"
#include "gpu/GpuConstants.h"
#include "gpu/GpuShaderPasses.h"

namespace {

int32_t RoundAway(double v) { return static_cast<int32_t>(std::round(v)); }

struct Point {
  double x, y;
};

// The tile outline: a rectangle inset by the bevel, or a hexagon of radius
// round(th / 2 - b) around the tile's centre with corners at 30 + k x 60
// degrees. Other shapes have none.
int32_t Outline(int32_t shape, const LTileGeometry& g, Point out[6]) {
  // A tile of 40 x 20 with bevel 3 gets corners from (3, 3) to (36, 16). The return value is the
  // number of corners, and FillConvexWhite draws nothing for 0.
  const int32_t b = g.bevel;
  if (shape == 0) {
    out[0] = {double(b), double(b)};
    out[1] = {double(g.width - b - 1), double(b)};
    out[2] = {double(g.width - b - 1), double(g.height - b - 1)};
    out[3] = {double(b), double(g.height - b - 1)};
    return 4;
  }
  if (shape != 1) return 0;
  // Height 40 with bevel 4 gives radius 16. Corners at 90 and 270 degrees put a point at the top
  // and bottom.
  const double r = RoundAway(g.height / 2.0 - b);
  for (int32_t k = 0; k < 6; ++k) {
    const double a = (30 + 60 * k) * 3.14159265358979323846 / 180;
    out[k] = {g.width / 2 + r * std::cos(a), g.height / 2 + r * std::sin(a)};
  }
  return 6;
}

// Opaque white inside a convex polygon: pixels whose corner point (x, y)
// lies in [left, right) x [top, bottom), as a path fill without pixel
// offset covers them.
void FillConvexWhite(LImageBuffer& image, const Point* p, int32_t n) {
  if (n < 3) return;
  uint8_t* bits = image.GetBits();
  if (!bits) return;
  double top = p[0].y, bottom = p[0].y;
  for (int32_t i = 1; i < n; ++i) top = std::min(top, p[i].y), bottom = std::max(bottom, p[i].y);
  // Rounding both limits up includes a pixel lying exactly on the top or left edge and leaves out
  // one on the bottom or right edge.
  const int32_t y0 = std::max(0, static_cast<int32_t>(std::ceil(top)));
  const int32_t y1 = std::min(image.height, static_cast<int32_t>(std::ceil(bottom)));
  for (int32_t y = y0; y < y1; ++y) {
    // A convex outline crosses a row in a single span, so the smallest and largest crossing are
    // enough.
    double left = 1e18, right = -1e18;
    for (int32_t i = 0; i < n; ++i) {
      const Point a = p[i], b = p[(i + 1) % n];
      // Level edges are skipped to avoid dividing by zero; their end points are found through the
      // edges that join them.
      if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y) || a.y == b.y) continue;
      const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
      left = std::min(left, x), right = std::max(right, x);
    }
    if (left > right) continue;
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::ceil(left)));
    const int32_t x1 = std::min(image.width, static_cast<int32_t>(std::ceil(right)));
    // Writes alpha 255 too, which RenderTilesCpu takes as the mark of the tile's face.
    for (int32_t x = x0; x < x1; ++x) std::memset(bits + y * image.stride0 + 4 * static_cast<size_t>(x), 255, 4);
  }
}

uint8_t* PixelAt(LImageBuffer& image, int32_t x, int32_t y) {
  return image.GetBits() + y * image.stride0 + 4 * static_cast<size_t>(x);
}

}  // namespace

// Writes out only on success. At height 1080 and 27 tiles the side is 40: a rectangle is 80 x 40
// and a hexagon 69 x 80. With a bevel fraction of 0.1 the hexagon has bevel 8 and row step 80 - 16
// = 64, so that its rows interlock, while rectangle rows follow each other at their full height.
bool ComputeTileGeometry(const LTilesRenderer& renderer, int32_t frameHeight, LTileGeometry* out) {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(renderer.tileCount > 0) || !std::isfinite(renderer.tileCount) || frameHeight <= 0) return false;
  // Clamped before rounding: a tiny count would ask for a tile past int.
  const double side = std::clamp(frameHeight / static_cast<double>(renderer.tileCount), 1.0, double(frameHeight));
  const int32_t n = RoundAway(side);
  const float bevelShare = std::isfinite(renderer.bevelFraction) ? std::clamp(renderer.bevelFraction, 0.0f, 0.5f) : 0;
  LTileGeometry g;
  if (renderer.shape == 1) {
    g.width = std::max(RoundAway(std::sqrt(3.0) * n), 6);
    g.height = std::max(2 * n, 3);
  } else {
    g.width = std::max(2 * n, 6);
    g.height = std::max(n, 3);
  }
  g.bevel = RoundAway(g.height * static_cast<double>(bevelShare));
  g.rowStep = renderer.shape == 1 ? g.height - RoundAway(0.5 * (g.height / 2.0 - g.bevel)) : g.height;
  // The row step drives the loop in RenderTilesCpu and is a divisor in RenderTilesGpu, so it must
  // not be 0.
  g.rowStep = std::max(g.rowStep, 1);
  *out = g;
  return true;
}

// Centres the profile on (x, y) and keeps the larger value at each pixel, so the order of the
// stamps does not matter. Parts beyond the map are dropped.
void StampBevelProfile(LImageBuffer& reliefMap, const uint8_t* profile, int32_t side, int32_t x, int32_t y) {
  const int32_t half = side / 2;
  for (int32_t j = 0; j < side; ++j) {
    const int32_t my = y - half + j;
    if (my < 0 || my >= reliefMap.height) continue;
    for (int32_t i = 0; i < side; ++i) {
      const int32_t mx = x - half + i;
      if (mx < 0 || mx >= reliefMap.width) continue;
      const uint8_t v = profile[j * side + i];
      uint8_t* p = PixelAt(reliefMap, mx, my);
      // Alpha 1 marks a bevel pixel for RenderTilesCpu.
      if (v > p[2]) p[0] = p[1] = p[2] = v, p[3] = v ? 1 : 0;
    }
  }
}

// Turns heights into light and shade in place, leaving alpha alone because it still carries the
// bevel and face marks. The results are then spread over 0..255.
void EmbossReliefMap(LImageBuffer& reliefMap) {
  const int32_t w = reliefMap.width, h = reliefMap.height;
  // The weights add up to 0, so level areas give 0 and only slopes stand out.
  static const double kKernel[3][3] = {{-2, -1, 0.5}, {-1, 0, 1}, {-0.5, 1, 2}};
  // The sums are kept apart until the whole map has been read; writing them at once would spoil
  // the neighbours of later pixels.
  std::vector<int32_t> sums(static_cast<size_t>(w) * h);
  int32_t lo = 1000, hi = -1000;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      double s = 0;
      for (int32_t j = -1; j <= 1; ++j)
        for (int32_t i = -1; i <= 1; ++i)
          s += kKernel[j + 1][i + 1] * PixelAt(reliefMap, std::clamp(x + i, 0, w - 1), std::clamp(y + j, 0, h - 1))[2];
      const int32_t v = RoundAway(s);
      sums[static_cast<size_t>(y) * w + x] = v;
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double s = sums[static_cast<size_t>(y) * w + x] - lo;
      // With sums from -400 to 600, a level area ends at 400 / 1000 * 255 = 102. A range of 0 or 1
      // skips the division, which would otherwise be by zero on a uniform map.
      const int32_t v = hi - lo > 1 ? static_cast<int32_t>(s / (hi - lo) * 255) : static_cast<int32_t>(s * 255);
      uint8_t* p = PixelAt(reliefMap, x, y);
      p[0] = p[1] = p[2] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
}

// Stamps a falling profile at each pixel of the outline's inside, fills the face over the stamps
// and embosses the result. The bevel is therefore the rim that the stamps leave around the face.
int32_t BuildTileReliefMap(const LTilesRenderer& renderer, LProgressSink& progress, LImageBuffer& reliefMap,
                           int32_t bevel) {
  if (!reliefMap.IsValid() || reliefMap.format != kPixelBgra32) return 2;
  LImageBuffer scratch;
  scratch.Allocate(reliefMap.Format());
  if (!scratch.IsValid() || !reliefMap.GetBits()) return 2;
  scratch.Clear();
  reliefMap.Clear();
  // Bounds the profile, whose memory grows with the square of the bevel.
  bevel = std::clamp(bevel, 0, std::max(reliefMap.width, reliefMap.height));
  const int32_t side = 2 * bevel + 1;
  std::vector<uint8_t> profile(static_cast<size_t>(side) * side);
  for (int32_t j = 0; j < side; ++j)
    for (int32_t i = 0; i < side; ++i) {
      const double d = std::hypot(i - bevel, j - bevel);
      uint8_t v = 0;
      if (d < bevel + 1) {
        // The height is 255 in the centre and falls along a circular arc to 0 at a distance of one
        // bevel. Halfway, g is -127.5 and the height is 255 - 220.8, stored as 34. A bevel of 0
        // has a profile of one pixel and must not divide.
        const double g = bevel ? d * 255 / bevel - 255 : 255;
        v = static_cast<uint8_t>(std::clamp(255 - std::sqrt(std::max(0.0, 65025 - g * g)), 0.0, 255.0));
      }
      profile[static_cast<size_t>(j) * side + i] = v;
    }
  profile[static_cast<size_t>(bevel) * side + bevel] = 255;
  if (progress.IsCancelled()) return 1;
  // Outline does not read the row step, so 0 will do.
  LTileGeometry g{reliefMap.width, reliefMap.height, bevel, 0};
  Point outline[6];
  const int32_t corners = Outline(renderer.shape, g, outline);
  FillConvexWhite(scratch, outline, corners);
  progress.SetProgress(0.5);
  if (progress.IsCancelled()) return 1;
  int32_t visited = 0;
  for (int32_t y = 0; y < scratch.height; ++y)
    for (int32_t x = 0; x < scratch.width; ++x) {
      // Stamping is the slow part, so a cancel is looked for every 63 pixels.
      if (++visited % 63 == 0 && progress.IsCancelled()) return 1;
      if (PixelAt(scratch, x, y)[2] > 99) StampBevelProfile(reliefMap, profile.data(), side, x, y);
    }
  // The stamps have left alpha 1 inside the outline as well. Filling again restores the face mark,
  // and it must come before the emboss, which would otherwise be painted over.
  FillConvexWhite(reliefMap, outline, corners);
  if (progress.IsCancelled()) return 1;
  EmbossReliefMap(reliefMap);
  progress.SetProgress(1.0);
  return 0;
}

// Writes one pixel per tile, in the layout that RenderTilesCpu walks. It returns false on a cancel
// too.
bool ComputeTileAverages(LProgressSink& progress, const LImageBuffer& frame, LImageBuffer& averages, int32_t tileWidth,
                         int32_t tileHeight, int32_t rowStep) {
  const int32_t w = frame.width, h = frame.height;
  if (!const_cast<LImageBuffer&>(frame).EnsureCpuMemory() || !averages.IsValid()) return false;
  const uint8_t* bits = ImagePlane(frame, 0);
  for (int32_t r = 0; r < averages.height; ++r)
    for (int32_t c = 0; c < averages.width; ++c) {
      if (progress.IsCancelled()) return false;
      // Row 0 starts one row step above the frame. For rectangles it holds no pixels, while a
      // hexagon of height 80 and step 64 reaches 16 rows into the picture.
      const int32_t y0 = std::clamp(rowStep * (r - 1), 0, h), y1 = std::clamp(rowStep * (r - 1) + tileHeight, 0, h);
      const int32_t shift = r % 2 == 0 ? tileWidth / 2 : 0;
      const int32_t x0 = std::clamp(tileWidth * c - shift, 0, w), x1 = std::clamp(tileWidth * c - shift + tileWidth, 0, w);
      uint64_t sum[3] = {}, count = 0;
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x, ++count)
          for (int32_t k = 0; k < 3; ++k) sum[k] += bits[y * frame.stride0 + 4 * static_cast<size_t>(x) + k];
      uint8_t* out = PixelAt(averages, c, r);
      // A tile wholly outside the frame has a count of 0 and comes out black instead of dividing
      // by zero.
      for (int32_t k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(sum[k] / std::max<uint64_t>(count, 1));
      out[3] = 255;
    }
  return true;
}

int32_t RenderTilesCpu(LTilesRenderer& renderer, LProgressSink& progress, LImageBuffer& frame) {
  if (progress.IsCancelled()) return 1;
  if (!frame.IsValid()) return 2;
  LTileGeometry g;
  if (!ComputeTileGeometry(renderer, frame.height, &g)) return 2;
  LImageBuffer source;
  const LImageBuffer* picture = &frame;
  if (frame.format != kPixelBgra32) {
    source.Allocate(LImageFormat(kPixelBgra32, frame.width, frame.height));
    if (!source.IsValid() || !source.ConvertFrom(frame)) return 2;
    picture = &source;
  }
  if (!const_cast<LImageBuffer*>(picture)->EnsureCpuMemory()) return 2;
  LImageBuffer output;
  output.Allocate(LImageFormat(kPixelBgra32, frame.width, frame.height));
  // This grey remains wherever no bevel or face is drawn, as the gap between tiles.
  const uint8_t grey[4] = {128, 128, 128, 255};
  if (!output.IsValid() || output.Fill(progress, grey) != 0) return 2;
  LImageBuffer relief;
  relief.Allocate(LImageFormat(kPixelBgra32, g.width, g.height));
  if (!relief.IsValid()) return 2;
  LSubProgressSink sub(&progress, 0.25, 0.5);
  if (const int32_t r = BuildTileReliefMap(renderer, sub, relief, g.bevel)) return r;
  const int32_t w = frame.width, h = frame.height;
  const uint8_t* src = ImagePlane(*picture, 0);
  int32_t row = 0;
  for (int64_t ty = -g.rowStep; ty < g.height + h; ty += g.rowStep, ++row) {
    for (int64_t tx = row % 2 == 0 ? -g.width / 2 : 0; tx < g.width + w; tx += g.width) {
      const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(tx, 0)), x1 = static_cast<int32_t>(std::min<int64_t>(tx + g.width, w));
      const int32_t y0 = static_cast<int32_t>(std::max<int64_t>(ty, 0)), y1 = static_cast<int32_t>(std::min<int64_t>(ty + g.height, h));
      // Also makes sure that count is above 0 for the mean below.
      if (x0 >= x1 || y0 >= y1) continue;
      uint64_t sum[3] = {}, count = 0;
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x, ++count)
          for (int32_t k = 0; k < 3; ++k) sum[k] += src[y * picture->stride0 + 4 * static_cast<size_t>(x) + k];
      int32_t mean[3];
      for (int32_t k = 0; k < 3; ++k) mean[k] = static_cast<int32_t>(sum[k] / count);
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
          const uint8_t* r = PixelAt(relief, static_cast<int32_t>(x - tx), static_cast<int32_t>(y - ty));
          uint8_t* out = PixelAt(output, x, y);
          // Neighbouring hexagons overlap in their bounding boxes; skipping alpha 0 keeps what
          // another tile has drawn there.
          if (r[3] == 0) continue;
          if (r[3] == 1) {
            // Bevels take no colour from the picture. The mask wraps the negative result into a
            // byte, so relief 0 becomes 2, 128 becomes 129 and 255 stays 255.
            const uint8_t v = static_cast<uint8_t>(((r[0] - 255) * 127 / 128 - 1) & 0xFF);
            out[0] = out[1] = out[2] = v;
          } else {
            const int32_t v = r[0];
            for (int32_t k = 0; k < 3; ++k) {
              const int32_t s = mean[k];
              // An overlay blend in which a relief near 128 keeps the mean about as it is. With
              // relief 102, a mean of 100 darkens to 79 and a mean of 200 to 190.
              out[k] = static_cast<uint8_t>(s < 128 ? (s * v) >> 7 : 255 - (((255 - s) * (255 - v)) >> 7));
            }
          }
          out[3] = 255;
        }
    }
  }
  // Puts the picture's own alpha back. This must precede MoveFrom, because src points into the
  // frame itself for this format.
  if (frame.format == kPixelBgra32)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) PixelAt(output, x, y)[3] = src[y * picture->stride0 + 4 * static_cast<size_t>(x) + 3];
  if (frame.format == kPixelBgra32) {
    frame.MoveFrom(output);
    return 0;
  }
  return frame.ConvertFrom(output) ? 0 : 2;
}

// False asks the caller to use the CPU path. The frame is replaced only after both passes have
// succeeded, so that path still finds the original picture.
bool RenderTilesGpu(LTilesRenderer& renderer, LProgressSink& progress, LImageBuffer& frame) {
  if (!IsGpuUsable() || !frame.IsValid() || frame.format != kPixelBgra32) return false;
  LTileGeometry g;
  if (!ComputeTileGeometry(renderer, frame.height, &g)) return false;
  const int32_t w = frame.width, h = frame.height;
  // At 1920 x 1080 with tiles of 80 x 40 this gives 25 columns and 28 rows, counting the half tile
  // of shifted rows and the extra row at the top.
  const int32_t columns = (g.width / 2 + w - 1) / g.width + 1, rows = (h - 1) / g.rowStep + 2;
  // The relief map stays in the renderer between calls, so frames with the same tile size and
  // bevel reuse it.
  if (renderer.reliefMap.width != g.width || renderer.reliefMap.height != g.height ||
      renderer.cachedBevel != g.bevel) {
    renderer.reliefMap.Allocate(LImageFormat(kPixelBgra32, g.width, g.height));
    if (!renderer.reliefMap.IsValid() || BuildTileReliefMap(renderer, progress, renderer.reliefMap, g.bevel) != 0) {
      renderer.reliefMap.Reset();
      // No computed bevel is negative, so -1 forces a rebuild on the next call.
      renderer.cachedBevel = -1;
      return false;
    }
    renderer.cachedBevel = g.bevel;
  }
  LImageBuffer averages;
  averages.Allocate(LImageFormat(kPixelBgra32, columns, rows));
  if (!averages.IsValid() || !ComputeTileAverages(progress, frame, averages, g.width, g.height, g.rowStep))
    return false;
  float block[12] = {float(w), float(h), float(g.width), float(g.height), float(columns), float(rows),
                     float(g.rowStep), 1, 1.0f / g.width, 1.0f / g.height, 1.0f / columns, 1.0f / rows};
  LGpuConstants constants;
  constants.Append(block, sizeof block);
  static LGpuShaderRef tiles = {2330, 0, -1, 0, 0, -1};
  LImageBuffer first, second;
  if (!RunGpuShader3(tiles, &constants, first, frame, averages, renderer.reliefMap, frame)) return false;
  // Element 7 tells the passes apart: 1 for the first, which reads the frame, and 0 for the
  // second, which reads the first one's output.
  block[7] = 0;
  LGpuConstants again;
  again.Append(block, sizeof block);
  if (!RunGpuShader3(tiles, &again, second, first, averages, renderer.reliefMap, frame)) return false;
  if (progress.IsCancelled()) return false;
  frame.MoveFrom(second);
  return true;
}

// A cancel makes the GPU path return false as well; RenderTilesCpu then tests for it first and
// returns 1.
int32_t RenderTiles(LTilesRenderer& renderer, LProgressSink& progress, LImageBuffer& frame) {
  if (RenderTilesGpu(renderer, progress, frame)) return 0;
  return RenderTilesCpu(renderer, progress, frame);
}
