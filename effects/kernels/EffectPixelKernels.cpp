/*
 * Holds pixel effects that work on whole images: edge detection, a vignette, weighted mixes of two
 * images and a fisheye warp. Edges, vignette and fisheye try a GPU pass first when an image lives
 * there and fall back to a CPU loop if it isn't taken. The vignette and fisheye loops address
 * pixels through cursors, by way of ReadAt and WriteAt, while edges and the 16-bit mix step
 * through rows by stride. The functions that return a number give 0 when done and 2 for unusable
 * input or a failed step.
 */
#include "effects/kernels/EffectPixelKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/FrameBlendKernels.h"
#include "effects/kernels/KernelGpuPasses.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"

namespace {

constexpr float kTiny = 1.1920929e-7f;  // 2^-23

// Brings the pixels into CPU memory before handing out their address; null means that failed. The
// cast is needed because the call may change the image object.
const uint8_t* ReadPlane(const LImageBuffer& b) {
  if (!const_cast<LImageBuffer&>(b).EnsureCpuMemory()) return nullptr;
  return ImagePlane(b, 0);
}

bool FourBytePixels(int32_t format) { return GetCursorPixelBytes(format) == 4; }

// NaN fails both comparisons, so it is refused as well.
bool WeightUsable(double t) { return t >= 0 && t <= 1; }

// The pixel of a cursor over a whole image (walk 0) at (x, y).
uint8_t* PixelAt(const LPixelCursor& c, int32_t x, int32_t y) {
  return c.start + static_cast<ptrdiff_t>(y) * c.lineStep + static_cast<ptrdiff_t>(x) * c.pixelStep;
}

// The position is set afresh on each call, so calls may come in any order. Nothing checks the
// range: x and y must lie inside the image.
void ReadAt(LPixelCursor& c, int32_t x, int32_t y, uint8_t out[4]) {
  c.current = PixelAt(c, x, y);
  c.Read(out);
}

void WriteAt(LPixelCursor& c, int32_t x, int32_t y, const uint8_t in[4]) {
  c.current = PixelAt(c, x, y);
  c.Write(in);
}

}  // namespace

void DetectEdges(LImageBuffer& destination, const LImageBuffer& source) {
  // Three rows and columns are the least that leave an inner pixel with neighbours on all sides.
  if (!source.IsValid() || !FourBytePixels(source.format) || source.width <= 2 || source.height <= 2) return;
  if (destination.IsValid() && (destination.width != source.width || destination.height != source.height)) return;
  const int32_t w = source.width, h = source.height;
  if (source.IsOnGpu() || destination.IsOnGpu()) {
    const float block[4] = {1, static_cast<float>(w), static_cast<float>(h), 0};
    if (TryKernelPass(EdgeShader(), block, 4, destination, source, destination.IsValid() ? destination : source))
      return;
  }
  const uint8_t* src = ReadPlane(source);
  if (!src) return;
  const uint64_t ss = source.stride0;
  LImageBuffer made;
  // In place, the result goes to a separate image and is moved over at the end, because each row
  // still needs the unchanged row above it.
  LImageBuffer& out = &destination == &source ? made : destination;
  out.Allocate(source.Format());
  uint8_t* dst = out.GetBits();
  if (!dst) return;
  const uint64_t ds = out.stride0;
  for (int32_t y = 1; y < h - 1; ++y) {
    const uint8_t* up = src + (y - 1) * ss;
    const uint8_t* mid = src + y * ss;
    const uint8_t* down = src + (y + 1) * ss;
    uint8_t* row = dst + y * ds;
    for (int32_t x = 1; x < w - 1; ++x) {
      const int32_t l = 4 * (x - 1), c = 4 * x, r = 4 * (x + 1);
      for (int32_t k = 0; k < 3; ++k) {
        // Sobel gradients, with the sum of their sizes as the edge strength. A left column of 0
        // beside a right column of 50 gives gx = 200 and gy = 0, so 200; a right column of 100
        // would give 400, cut to 255.
        const int32_t gx = 2 * (mid[r + k] - mid[l + k]) + up[r + k] + down[r + k] - up[l + k] - down[l + k];
        const int32_t gy = 2 * (up[c + k] - down[c + k]) + up[l + k] + up[r + k] - down[l + k] - down[r + k];
        row[c + k] = static_cast<uint8_t>(std::min(std::abs(gx) + std::abs(gy), 255));
      }
      row[c + 3] = mid[c + 3];
    }
    // The outermost columns have no full neighbourhood and repeat the pixel next to them.
    std::memcpy(row, row + 4, 4);
    std::memcpy(row + 4 * (w - 1), row + 4 * (w - 2), 4);
  }
  // The top and bottom rows are copied after the loop, when their neighbours already have their
  // side pixels, so the corners are filled too.
  std::memcpy(dst + (h - 1) * ds, dst + (h - 2) * ds, static_cast<size_t>(w) * 4);
  std::memcpy(dst, dst + ds, static_cast<size_t>(w) * 4);
  if (&out == &made) destination.MoveFrom(made);
}

int32_t ApplyVignette(const LVignetteSettings& settings, LImageBuffer& image) {
  // Infinite or NaN settings are refused here because clamping would let a NaN through.
  if (!image.IsValid() || !std::isfinite(settings.size) || !std::isfinite(settings.strength)) return 2;
  const double size = std::clamp(settings.size, 0.0, 0.5);
  const double strength = std::clamp(settings.strength, 0.0, 1e6);
  if (image.IsOnGpu() && image.format == kPixelBgra32) {
    const float block[8] = {static_cast<float>(size), static_cast<float>(strength), 0, 0, settings.red / 255.0f,
                            settings.green / 255.0f, settings.blue / 255.0f, 1};
    if (TryKernelPassInPlace(VignetteShader(), block, 8, image)) return 0;
  }
  LPixelCursor cursor;
  InitPixelReadWriteCursor(cursor, image, 0);
  if (!cursor.start) return 2;
  const int32_t w = image.width, h = image.height;
  // Both radii are measured against the height. For a height of 1000 and a size of 0.25 they are
  // 250 and 800.
  const int64_t inner = static_cast<int64_t>((0.5 - size) * h);
  const int64_t outer = static_cast<int64_t>(0.8 * h);
  const int64_t ri = inner * inner;
  // Radii that meet would divide by zero: the band is kept one unit wide.
  const int64_t ro = std::max(outer * outer, ri + 1);
  const int32_t cy = static_cast<int32_t>(0.5 * h), cx = static_cast<int32_t>(0.5 * w);
  const double aspect = static_cast<double>(w) / h;
  const uint8_t colour[4] = {settings.blue, settings.green, settings.red, 255};
  for (int32_t y = 0; y < h; ++y) {
    const int64_t dy = y - cy;
    for (int32_t x = 0; x < w; ++x) {
      // Dividing by the aspect ratio makes the shape an ellipse that follows the picture: at 1600
      // x 800, 600 pixels sideways count as 300.
      const int64_t dx = static_cast<int64_t>((x - cx) / aspect);
      // e runs from 0 at the inner radius to 1 at the outer, over squared distances. With radii
      // 250 and 800, a distance of 500 gives 187500 / 577500, about 0.32.
      const double e = static_cast<double>(dy * dy + dx * dx - ri) / static_cast<double>(ro - ri);
      if (e <= 0) continue;
      if (e >= 1) {
        WriteAt(cursor, x, y, colour);
        continue;
      }
      // k is the share of the vignette colour out of 255. An e of 0.3247 at strength 1 gives 82,
      // which takes a channel of 255 to 173 when the colour is black. The cap comes before the
      // cast, as a high strength goes far past 255.
      const int32_t k = static_cast<int32_t>(std::min(e * 255 * strength, 255.0));
      uint8_t p[4];
      ReadAt(cursor, x, y, p);
      for (int32_t c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * (255 - k) + k * colour[c]) / 255);
      // Alpha moves towards opaque by the same share, matching the solid colour written outside.
      p[3] = static_cast<uint8_t>((p[3] * (255 - k) + k * 255) / 255);
      WriteAt(cursor, x, y, p);
    }
  }
  return 0;
}

int32_t MixImages32(LImageBuffer& destination, const LImageBuffer& first, const LImageBuffer& second, double t) {
  if (!WeightUsable(t) || GetCursorPixelBytes(first.format) != 4) return 2;
  return BlendPackedFrames(destination, first, second, static_cast<float>(t), 4);
}

int32_t MixImages24(LImageBuffer& destination, const LImageBuffer& first, const LImageBuffer& second, double t) {
  if (!WeightUsable(t) || GetCursorPixelBytes(first.format) != 3) return 2;
  return BlendPackedFrames(destination, first, second, static_cast<float>(t), 3);
}

uint16_t LerpRgb555Pixel(uint16_t a, uint16_t b, float t) {
  // The single top bit can't be blended, so it comes from the nearer pixel, and from b at exactly
  // 0.5. The five-bit fields are cut, not rounded: 10 and 21 at 0.5 give 15.
  uint32_t out = (t < 0.5f ? a : b) & 0x8000;
  for (int32_t shift : {0, 5, 10}) {
    const uint32_t fa = (a >> shift) & 31, fb = (b >> shift) & 31;
    out |= (static_cast<uint32_t>(fa * (1 - t) + fb * t) & 31) << shift;
  }
  return static_cast<uint16_t>(out);
}

int32_t MixImages16(LImageBuffer& destination, const LImageBuffer& first, const LImageBuffer& second, double t) {
  if (!WeightUsable(t) || GetCursorPixelBytes(first.format) != 2 || !SameFrameShape(first, second)) return 2;
  if (!PrepareKernelDestination(destination, first)) return 2;
  const uint8_t* a = ReadPlane(first);
  const uint8_t* b = ReadPlane(second);
  uint8_t* d = destination.GetBits();
  if (!a || !b || !d) return 2;
  const float w = static_cast<float>(t);
  const bool is565 = first.format == kPixelRgb565;
  for (int32_t y = 0; y < first.height; ++y)
    for (int32_t x = 0; x < first.width; ++x) {
      uint16_t pa, pb;
      // Going through memcpy lets rows start at any address, without 2-byte alignment.
      std::memcpy(&pa, a + y * first.stride0 + 2 * x, 2);
      std::memcpy(&pb, b + y * second.stride0 + 2 * x, 2);
      const uint16_t out = is565 ? LerpRgb565Pixel(pa, pb, w) : LerpRgb555Pixel(pa, pb, w);
      std::memcpy(d + y * destination.stride0 + 2 * x, &out, 2);
    }
  return 0;
}

int32_t ApplyFisheyeCursor(const LFisheyeSettings& settings, LImageBuffer& destination, const LImageBuffer& source) {
  if (!source.IsValid()) return 2;
  if (destination.IsValid() && (destination.width != source.width || destination.height != source.height)) return 2;
  // A strength that isn't finite counts as 0, which ends in a plain copy, and such a zoom counts
  // as 1.
  const float strength = std::isfinite(settings.strength) ? settings.strength : 0.0f;
  const float zoom = std::isfinite(settings.zoom) ? std::clamp(settings.zoom, -1000.0f, 1000.0f) : 1.0f;
  if (!destination.IsValid()) {
    destination.Allocate(source.Format());
    if (!destination.IsValid()) return 2;
    // Pixels whose source falls outside the picture are skipped below, so a new image needs a
    // defined background; a destination passed in keeps its own pixels there.
    destination.Clear();
  }
  // This also keeps the division by strength below away from 0.
  if (std::fabs(strength) <= kTiny) return destination.CopyFrom(source) ? 0 : 2;
  const int32_t w = source.width, h = source.height, hx = w / 2, hy = h / 2;
  const double c = std::sqrt(static_cast<double>(h) * h + static_cast<double>(w) * w) / strength;
  if (std::fabs(c) <= kTiny) return 2;
  const double z = 1 / c;
  const double e = std::sqrt(static_cast<double>(hy) * hy + static_cast<double>(hx) * hx) * z;
  LPixelCursor in, out;
  InitPixelCursor(in, const_cast<LImageBuffer&>(source), 0);
  InitPixelReadWriteCursor(out, destination, 0);
  if (!in.start || !out.start) return 2;
  for (int32_t i = 0; i < h; ++i)
    for (int32_t j = 0; j < w; ++j) {
      const double y = i - hy, x = j - hx;
      // For 800 x 600 and a strength of 2, z is 0.002. A corner 500 from the centre gets l = 0.707
      // and m = 0.87, so it reads from about 348 across and 261 down instead of 400 and 300.
      double l = std::sqrt((y * y + x * x) * 0.5) * z;
      // For a negative strength e is negative too, and l is largest in size at the centre. With e
      // = -1, m is about 0.79 there and 0.99 at the corners, so the pull is strongest in the
      // middle.
      if (strength < 0) l = std::fabs(l) + (e - std::sqrt(std::max(0.0, e * e - l * l))) * 0.5;
      // atan(l) / l tends to 1 as l goes to 0, which stands in for 0 / 0.
      const double m = l != 0 ? std::atan(l) / l : 1;
      uint8_t p[4];
      if (settings.smooth) {
        const double sx = x * m * zoom + hx, sy = y * m * zoom + hy;
        const double x0 = std::floor(sx), x1 = std::ceil(sx), y0 = std::floor(sy), y1 = std::ceil(sy);
        // All four neighbours must lie inside the picture; the negated test also skips NaN.
        if (!(x0 >= 0 && x1 < w && y0 >= 0 && y1 < h)) continue;
        // Weights for a bilinear mix: 10.25 takes 0.75 of column 10 and 0.25 of column 11. On a
        // whole coordinate both columns are the same and both differences are 0, so halves keep
        // the sum at 1.
        const double ax = x1 == x0 ? 0.5 : x1 - sx, bx = x1 == x0 ? 0.5 : sx - x0;
        const double ay = y1 == y0 ? 0.5 : y1 - sy, by = y1 == y0 ? 0.5 : sy - y0;
        uint8_t q[4][4];
        ReadAt(in, static_cast<int32_t>(x0), static_cast<int32_t>(y0), q[0]);
        ReadAt(in, static_cast<int32_t>(x1), static_cast<int32_t>(y0), q[1]);
        ReadAt(in, static_cast<int32_t>(x0), static_cast<int32_t>(y1), q[2]);
        ReadAt(in, static_cast<int32_t>(x1), static_cast<int32_t>(y1), q[3]);
        for (int32_t k = 0; k < 4; ++k) {
          const double top = std::round(q[0][k] * ax + q[1][k] * bx);
          const double bottom = std::round(q[2][k] * ax + q[3][k] * bx);
          p[k] = static_cast<uint8_t>(std::clamp(std::round(top * ay + bottom * by), 0.0, 255.0));
        }
      } else {
        const double fx = x * m * zoom, fy = y * m * zoom;
        // Keeps the casts below within the range of int64_t and skips NaN.
        if (!(std::fabs(fx) < 1e9 && std::fabs(fy) < 1e9)) continue;
        // The offset from the centre is cut towards 0, so 1.7 and -1.7 become 1 and -1, alike on
        // both sides.
        const int64_t sx = hx + static_cast<int64_t>(fx), sy = hy + static_cast<int64_t>(fy);
        if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
        ReadAt(in, static_cast<int32_t>(sx), static_cast<int32_t>(sy), p);
      }
      WriteAt(out, j, i, p);
    }
  return 0;
}

int32_t ApplyFisheye(const LFisheyeSettings& settings, LImageBuffer& destination, const LImageBuffer& source) {
  if (!source.IsValid()) return 2;
  if (destination.IsValid() && (destination.width != source.width || destination.height != source.height)) return 2;
  // Settings that aren't finite go straight to the CPU version, which replaces them with usable
  // values.
  if (source.IsOnGpu() && std::isfinite(settings.strength) && std::isfinite(settings.zoom)) {
    const float block[4] = {settings.strength, settings.zoom, static_cast<float>(source.width),
                            static_cast<float>(source.height)};
    if (TryKernelPass(FisheyeShader(), block, 4, destination, source, source)) return 0;
  }
  return ApplyFisheyeCursor(settings, destination, source);
}
