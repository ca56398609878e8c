/*
 * Moves pixels by working out, for each destination pixel, where in the source it comes from. The
 * waves blend four neighbours and clear what falls outside, while the ripple copies whole pixels
 * and repeats the edges. Both need a source of four-byte pixels in CPU memory and give up silently
 * otherwise. The flips instead swap pixels within one buffer, after copying the source into it
 * when the two differ.
 */
#include "image/kernels/WarpKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"
#include "frame/PixelFormat.h"

namespace {

bool SourceReady(const LImageBuffer& source) {
  return source.IsValid() && const_cast<LImageBuffer&>(source).EnsureCpuMemory() && GetCursorPixelBytes(source.format) == 4;
}

}  // namespace

void WarpWaves(LImageBuffer& destination, const LImageBuffer& source, const LWaveSettings& s) {
  if (destination.width != source.width || destination.height != source.height || !SourceReady(source)) return;
  destination.Allocate(source.Format());
  if (!destination.IsValid()) return;
  const int32_t w = source.width, h = source.height;
  // The counts are full periods across a side: with count 2 and width 100, x = 50 ends the first
  // one. The amplitudes are percentages, so 5 on a width of 200 moves up to 10 pixels.
  const double kx = s.horizontalCount * 2 * std::numbers::pi / w, ky = s.verticalCount * 2 * std::numbers::pi / h;
  const double aw = w * s.widthAmplitude * 0.01, ah = h * s.heightAmplitude * 0.01;
  const uint8_t* sbits = ImagePlane(source, 0);
  uint8_t* dbits = destination.GetBits();
  std::vector<double> columnShift(static_cast<size_t>(w));
  // The vertical shift depends only on the column and the sideways shift only on the row, so the
  // cosines are worked out once.
  for (int32_t x = 0; x < w; ++x) columnShift[x] = std::cos(x * kx + s.phase) * aw;
  auto at = [&](int32_t c, int32_t r) { return sbits + static_cast<uint64_t>(r) * source.stride0 + 4ull * c; };
  for (int32_t y = 0; y < h; ++y) {
    const double sy = std::sin(y * ky + s.phase) * ah;
    uint8_t* d = dbits + static_cast<uint64_t>(y) * destination.stride0;
    for (int32_t x = 0; x < w; ++x, d += 4) {
      const double a = x + sy, b = y + columnShift[x];
      if (a < 0 || b < 0 || a >= w || b >= h) {
        std::memset(d, 0, 4);
        continue;
      }
      // Both coordinates are known to be non-negative here, so the cast rounds down. In the last
      // column or row the neighbour is the pixel itself, which keeps the reads inside.
      const int32_t c0 = static_cast<int32_t>(a), r0 = static_cast<int32_t>(b);
      const int32_t c1 = c0 + 1 < w ? c0 + 1 : c0, r1 = r0 + 1 < h ? r0 + 1 : r0;
      const double fx = a - c0, fy = b - r0;
      const uint8_t *p00 = at(c0, r0), *p10 = at(c1, r0), *p01 = at(c0, r1), *p11 = at(c1, r1);
      for (int c = 0; c < 4; ++c)
        d[c] = static_cast<uint8_t>((p01[c] * (1 - fx) + p11[c] * fx) * fy + (p00[c] * (1 - fx) + p10[c] * fx) * (1 - fy));
    }
  }
}

void ApplyRippleDisplacement(double ax, double ay, LImageBuffer& destination, const LImageBuffer& source) {
  if (destination.width != source.width || destination.height != source.height || !SourceReady(source)) return;
  if (destination.format != source.format || !destination.EnsureCpuMemory()) destination.Allocate(source.Format());
  if (!destination.IsValid() || &destination == &source) return;
  const int32_t w = source.width, h = source.height;
  std::vector<int32_t> xs(static_cast<size_t>(w)), ys(static_cast<size_t>(h));
  // For w = 100 and ax = 0.05 a period is 25 pixels, and pixel 6, near the first crest, is shifted
  // by 5.
  for (int32_t i = 0; i < w; ++i)
    xs[i] = static_cast<int32_t>(std::round(w * ax * std::sin((i + 0.5) / (w * 0.25) * 2 * std::numbers::pi)));
  for (int32_t i = 0; i < h; ++i)
    ys[i] = static_cast<int32_t>(std::round(h * ay * std::sin((i + 0.5) / (h * 0.25) * 2 * std::numbers::pi)));
  const uint8_t* sbits = ImagePlane(source, 0);
  uint8_t* dbits = destination.GetBits();
  for (int32_t j = 0; j < h; ++j) {
    const int32_t r = std::clamp(j + ys[j], 0, h - 1);
    const uint8_t* srow = sbits + static_cast<uint64_t>(r) * source.stride0;
    uint8_t* d = dbits + static_cast<uint64_t>(j) * destination.stride0;
    // Shifts are whole pixels, so four bytes are copied without blending; the clamp repeats the
    // edge pixel.
    for (int32_t i = 0; i < w; ++i) std::memcpy(d + 4ull * i, srow + 4ull * std::clamp(i + xs[i], 0, w - 1), 4);
  }
}

int32_t FlipImage(int32_t mode, const LImageBuffer& source, LImageBuffer& destination) {
  if (mode < 0 || mode > 3 || !source.IsValid() || source.format < kPixelBgra32 || source.format > kPixelRgbx32)
    return 2;
  auto& src = const_cast<LImageBuffer&>(source);
  if (!src.EnsureCpuMemory()) return 2;
  // With the source copied over first, the swaps below serve the in-place case and the separate
  // destination alike.
  if (&destination != &source) {
    destination.Allocate(source.Format());
    if (!destination.IsValid() || !destination.CopyPixels(source)) return 2;
  }
  const int32_t bpp = GetCursorPixelBytes(destination.format);
  const int32_t w = destination.width, h = destination.height;
  uint8_t* bits = destination.GetBits();
  const uint64_t stride = destination.stride0;
  // Bit 0 mirrors and bit 1 turns upside down, so mode 3 runs both steps. The middle pixel of an
  // odd width stays put.
  if (mode & 1) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = bits + y * stride;
      for (int32_t a = 0, b = w - 1; a < b; ++a, --b) std::swap_ranges(row + a * bpp, row + (a + 1) * bpp, row + b * bpp);
    }
  }
  if (mode & 2) {
    // Only the w * bpp pixel bytes of a row are swapped, not any padding up to the stride.
    for (int32_t a = 0, b = h - 1; a < b; ++a, --b)
      std::swap_ranges(bits + a * stride, bits + a * stride + static_cast<uint64_t>(w) * bpp, bits + b * stride);
  }
  return 0;
}
