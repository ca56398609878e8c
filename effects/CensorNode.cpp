/*
 * Hides a rectangle or ellipse of a frame by darkening it in place, or by copying in pixels from a
 * pixelated or blurred version of the whole frame. BuildCensorNode hands RenderCensor to the
 * filter it creates; RenderCensor reads the parameters at one position, gets the clipped box from
 * CensorBoxOf and treats just the pixels that InRegion accepts. PixelateImage knows nothing of the
 * box and works on whole images.
 */
#include "effects/CensorNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/containers/CheckedAlloc.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/EffectTypes.h"
#include "effects/GaussianBoxKernel.h"
#include "effects/KernelEffectFilter.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "project/Effect.h"

namespace {

// Whether (x, y) of the box lies in the region.
bool InRegion(const LCensorBox& b, bool ellipse, int32_t x, int32_t y) {
  if (!ellipse) return true;
  // Scaling dy by hw / hh turns the ellipse into a circle of radius hw, so hh must be above 0.
  // With hw 100 and hh 50, a point 49 rows below the centre gives dy 98, and 9604 < 9998 is
  // inside; 50 rows gives 10000, outside.
  const double dx = x - b.cx, dy = (static_cast<double>(b.hw) / b.hh) * (y - b.cy);
  return dx * dx + dy * dy < static_cast<double>(b.hw) * b.hw - 2;
}

// The box must already be clipped to both images, because rows and pixels are indexed straight
// from it. Each image steps by its own stride.
void CopyRegion(LImageBuffer& frame, const LImageBuffer& from, const LCensorBox& b, bool ellipse) {
  uint8_t* d = frame.GetBits();
  const uint8_t* s = ImagePlane(from, 0);
  if (!d || !s) return;
  for (int32_t y = b.top; y < b.bottom; ++y) {
    uint8_t* drow = d + static_cast<uint64_t>(y) * frame.stride0;
    const uint8_t* srow = s + static_cast<uint64_t>(y) * from.stride0;
    for (int32_t x = b.left; x < b.right; ++x)
      if (InRegion(b, ellipse, x, y)) std::memcpy(drow + 4ull * x, srow + 4ull * x, 4);
  }
}

bool RenderCensor(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  if (!node.SwitchAt("", p)) return true;
  LImageBuffer& image = frame.buffer;
  const LCensorBox b = CensorBoxOf(node.NumberAt("positionx", p), node.NumberAt("positiony", p),
                                   node.NumberAt("sizex", p, 10), node.NumberAt("sizey", p, 10), image.width,
                                   image.height);
  if (b.right - b.left <= 0 || b.bottom - b.top <= 0) return true;
  const bool ellipse = node.IntOf("shape", 0) != 0 && b.hh > 0;
  const double intensity = node.NumberAt("intensity", p, 10);
  // A NaN would pass through the limits below, and converting it to an integer is undefined.
  if (!std::isfinite(intensity)) return true;
  switch (node.IntOf("type", 2)) {
    case 0: {
      // l is the share of colour kept, in 256ths: intensity 10 gives f = 51 and l = 205, so a
      // channel of 200 becomes 160. Intensity 50 gives l = 0, which is black.
      const int32_t f = static_cast<int32_t>(std::clamp(intensity, 0.0, 50.0) * 0.02 * 256), l = 256 - f;
      uint8_t* bits = image.GetBits();
      for (int32_t y = b.top; y < b.bottom; ++y) {
        uint8_t* row = bits + static_cast<uint64_t>(y) * image.stride0;
        for (int32_t x = b.left; x < b.right; ++x) {
          if (!InRegion(b, ellipse, x, y)) continue;
          uint8_t* q = row + 4ull * x;
          q[0] = static_cast<uint8_t>((q[0] * l) >> 8);
          q[1] = static_cast<uint8_t>((q[1] * l) >> 8);
          q[2] = static_cast<uint8_t>((q[2] * l) >> 8);
          q[3] = 255;
        }
      }
      return true;
    }
    case 1: {
      // Tiles are averaged over the whole frame and start at its corner, not the box's, so moving
      // the box does not shift the mosaic. The separate copy keeps the pixels outside the region
      // intact.
      LImageBuffer copy;
      copy.Allocate(image.Format());
      if (!copy.IsValid()) return true;
      PixelateImage(copy, image, std::max(1, static_cast<int32_t>(std::min(intensity, 1e6))));
      CopyRegion(image, copy, b, ellipse);
      return true;
    }
    case 2: {
      LGaussianBoxKernel kernel;
      // The minus sign selects blurring: intensity 10 becomes radius -20.
      InitGaussianBoxKernel(kernel, -2 * std::clamp(intensity, 0.0, 1e4), false);
      LImageBuffer blurred;
      LQuietProgressSink quiet(&sink);
      // A cancelled or failed blur leaves the frame as it was, and the method still returns true.
      if (BlurFrame32(kernel, quiet, blurred, image) == 0) CopyRegion(image, blurred, b, ellipse);
      return true;
    }
    default: return false;
  }
}

}  // namespace

void PixelateImage(LImageBuffer& destination, const LImageBuffer& source, int32_t block) {
  auto& src = const_cast<LImageBuffer&>(source);
  if (block < 1 || !src.IsValid() || !destination.IsValid() || src.format != kPixelBgra32 ||
      destination.format != kPixelBgra32 || src.width != destination.width || src.height != destination.height ||
      !src.EnsureCpuMemory() || !destination.EnsureCpuMemory())
    return;
  const int32_t w = src.width, h = src.height;
  // Rounds up so that a cut tile at the right edge gets its own column: width 25 with block 10
  // gives 24 / 10 + 1 = 3.
  const int32_t columns = (w - 1) / block + 1;
  std::vector<uint64_t> sums(static_cast<size_t>(columns) * 4);
  const uint8_t* s = src.GetBits();
  uint8_t* d = destination.GetBits();
  for (int32_t y0 = 0; y0 < h; y0 += block) {
    const int32_t y1 = std::min(h, y0 + block);
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* row = s + static_cast<uint64_t>(y) * src.stride0;
      for (int32_t x = 0; x < w; ++x) {
        uint64_t* t = &sums[static_cast<size_t>(x / block) * 4];
        t[0] += row[4 * x], t[1] += row[4 * x + 1], t[2] += row[4 * x + 2], t[3] += row[4 * x + 3];
      }
    }
    // The band is summed completely before its pixels are written, and later bands read only rows
    // below it; this is what lets destination be source.
    for (int32_t k = 0; k < columns; ++k) {
      // Counts the pixels really in the tile, so cut tiles are not darkened: with width 25 and
      // block 10, column 2 is 25 - 20 = 5 wide.
      const uint64_t n = static_cast<uint64_t>(std::min(w, (k + 1) * block) - k * block) * (y1 - y0);
      uint8_t mean[4];
      for (int c = 0; c < 4; ++c) mean[c] = static_cast<uint8_t>(sums[static_cast<size_t>(k) * 4 + c] / n);
      for (int32_t y = y0; y < y1; ++y) {
        uint8_t* row = d + static_cast<uint64_t>(y) * destination.stride0;
        for (int32_t x = k * block; x < std::min(w, (k + 1) * block); ++x) std::memcpy(row + 4ull * x, mean, 4);
      }
    }
  }
}

LCensorBox CensorBoxOf(double positionX, double positionY, double sizeX, double sizeY, int32_t width,
                       int32_t height) {
  // A value that is not finite becomes 0, which centres a position but makes a size empty, and
  // RenderCensor then leaves the frame alone.
  auto finite = [](double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0; };
  LCensorBox b;
  b.cx = static_cast<int32_t>((finite(positionX, -100, 100) * 0.005 + 0.5) * width);
  b.cy = static_cast<int32_t>((finite(positionY, -100, 100) * 0.005 + 0.5) * height);
  b.hw = static_cast<int32_t>(finite(sizeX, 0, 50) * 0.01 * width);
  b.hh = static_cast<int32_t>(finite(sizeY, 0, 50) * 0.01 * height);
  // Only the edges are clipped; centre and half sizes stay whole so that an ellipse at the border
  // keeps its shape. At width 1920, position 100 and size 10 give cx 1920 and hw 192, so left is
  // 1728 and right is cut from 2112 to 1920.
  b.left = std::max(0, b.cx - b.hw);
  b.right = std::min(width, b.cx + b.hw);
  b.top = std::max(0, b.cy - b.hh);
  b.bottom = std::min(height, b.cy + b.hh);
  return b;
}

bool BuildCensorNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  if (effect.typeId != kEffectTypeCensor) return false;
  out = LFrameSourcePtr(CheckedNew<LKernelEffectFilter>(upstream, effect, RenderCensor));
  return true;
}
