/*
 * Works on BGRA32 pictures in CPU memory. Copy and blend share one path that clips the placed
 * source against the destination and passes each common row to a small row operation, while
 * mirroring and resampling walk the rows themselves. Formats and validity are checked before row
 * access is taken, and a failure there returns false with no pixel written.
 */
#include "transitions/FrameRects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/ImageBuffer.h"
#include "transitions/FrameRows.h"

namespace {

// The clipped overlap of source placed at (x, y) in destination.
struct LOverlap {
  int32_t sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
};

// Finds the shared area in 64 bits, so that an offset plus a size cannot overflow 32 bits. A
// source 50 wide at x = -20 on a destination 100 wide gives dx = 0, sx = 20 and w = 30; at x = 80
// it gives dx = 80, sx = 0 and w = 20. False means nothing is shared, and o is then left as it
// was.
bool Overlap(const LImageBuffer& d, const LImageBuffer& s, int64_t x, int64_t y, LOverlap& o) {
  const int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
  const int64_t right = std::min<int64_t>(d.width, x + s.width), bottom = std::min<int64_t>(d.height, y + s.height);
  if (right <= left || bottom <= top) return false;
  o.dx = static_cast<int32_t>(left);
  o.dy = static_cast<int32_t>(top);
  o.sx = static_cast<int32_t>(left - x);
  o.sy = static_cast<int32_t>(top - y);
  o.w = static_cast<int32_t>(right - left);
  o.h = static_cast<int32_t>(bottom - top);
  return true;
}

// The operation receives the first destination and source pixels of a row and a count in pixels,
// not bytes.
template <typename RowOp>
bool ForOverlap(LImageBuffer& destination, const LImageBuffer& source, int64_t x, int64_t y, RowOp op) {
  if (!IsBgra32Format(destination.format) || !IsBgra32Format(source.format)) return false;
  if (!destination.IsValid() || !source.IsValid()) return false;
  LOverlap o;
  // A source placed wholly outside is a success with nothing to do, so callers can slide pictures
  // off the frame freely.
  if (!Overlap(destination, source, x, y, o)) return true;
  LConstRows s(source);
  LRows d(destination);
  if (!s || !d) return false;
  for (int32_t r = 0; r < o.h; ++r) op(d.Row(o.dy + r) + 4 * int64_t(o.dx), s.Row(o.sy + r) + 4 * int64_t(o.sx), o.w);
  return true;
}

}  // namespace

bool IsBgra32Format(int32_t format) { return format == kPixelBgra32; }

bool CopyImageRect(LImageBuffer& destination, const LImageBuffer& source, int64_t x, int64_t y) {
  return ForOverlap(destination, source, x, y,
                    [](uint8_t* d, const uint8_t* s, int32_t n) { std::memmove(d, s, 4 * size_t(n)); });
}

bool BlendImageRectOver(LImageBuffer& destination, const LImageBuffer& source, int64_t x, int64_t y) {
  return ForOverlap(destination, source, x, y, [](uint8_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i, d += 4, s += 4) {
      const uint32_t a = s[3], rest = 255 - a;
      for (int c = 0; c < 4; ++c) {
        // Colours are weighted by the source alpha here, so the source is not premultiplied. Using
        // 255 for the alpha channel makes the result a + d * (255 - a) / 255. The 127 rounds to
        // nearest: s = 200 over d = 100 with a = 128 gives (25600 + 12700 + 127) / 255 = 150.
        const uint32_t top = c == 3 ? 255 : s[c];
        d[c] = static_cast<uint8_t>((top * a + d[c] * rest + 127) / 255);
      }
    }
  });
}

bool MirrorImageHorizontally(LImageBuffer& image) {
  if (!IsBgra32Format(image.format) || !image.IsValid()) return false;
  LRows rows(image);
  if (!rows) return false;
  for (int32_t y = 0; y < image.height; ++y) {
    // Whole 32-bit pixels are swapped, which keeps the four channels of each in order.
    uint32_t* row = reinterpret_cast<uint32_t*>(rows.Row(y));
    std::reverse(row, row + image.width);
  }
  return true;
}

bool ScaleImageRect(LImageBuffer& destination, const LImageBuffer& source, double left, double top, double right,
                    double bottom) {
  if (!IsBgra32Format(destination.format) || !IsBgra32Format(source.format)) return false;
  if (!destination.IsValid() || !source.IsValid()) return false;
  // The negated comparisons also refuse NaN, and the finite tests refuse rectangles of infinite
  // size.
  if (!(right > left) || !(bottom > top) || !std::isfinite(right - left) || !std::isfinite(bottom - top)) return false;
  LConstRows s(source);
  LRows d(destination);
  if (!s || !d) return false;
  const double sx = (right - left) / destination.width, sy = (bottom - top) / destination.height;
  const int32_t wMax = source.width - 1, hMax = source.height - 1;
  for (int32_t y = 0; y < destination.height; ++y) {
    // Samples are taken at pixel centres. With 4 source rows onto 2, sy is 2 and the rows read at
    // 0.5 and 2.5; at equal size they fall exactly on the source rows. Clamping repeats the edge
    // pixels where the rectangle reaches outside the source.
    const double fy = std::clamp(top + (y + 0.5) * sy - 0.5, 0.0, static_cast<double>(hMax));
    // On the last row y1 equals y0, so no row past the end is read.
    const int32_t y0 = static_cast<int32_t>(fy), y1 = std::min(y0 + 1, hMax);
    const double wy = fy - y0;
    const uint8_t* r0 = s.Row(y0);
    const uint8_t* r1 = s.Row(y1);
    uint8_t* out = d.Row(y);
    for (int32_t x = 0; x < destination.width; ++x, out += 4) {
      const double fx = std::clamp(left + (x + 0.5) * sx - 0.5, 0.0, static_cast<double>(wMax));
      const int32_t x0 = static_cast<int32_t>(fx), x1 = std::min(x0 + 1, wMax);
      const double wx = fx - x0;
      for (int c = 0; c < 4; ++c) {
        const double top2 = r0[4 * x0 + c] + (r0[4 * x1 + c] - r0[4 * x0 + c]) * wx;
        const double low2 = r1[4 * x0 + c] + (r1[4 * x1 + c] - r1[4 * x0 + c]) * wx;
        // Interpolation stays within 0 to 255, so adding 0.5 rounds to nearest without overflowing
        // the byte.
        out[c] = static_cast<uint8_t>(top2 + (low2 - top2) * wy + 0.5);
      }
    }
  }
  return true;
}
