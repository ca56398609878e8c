/*
 * Scales a rectangle of packed pixels by copying whole pixels, with no blending. Two index tables,
 * one for columns and one for rows, are worked out first, so the pixel loops do only look-ups and
 * fixed-size copies. The checks and the cancel test all come before the first pixel is copied.
 */
#include "frame/NearestResample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/containers/Array.h"
#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"

namespace {

// Returns 0 for a layout that is not packed at 2, 3 or 4 bytes, which the caller turns into result
// 2.
int PixelBytes(int32_t format) {
  switch (format) {
    case kPixelBgra32:
    case kPixelRgba32:
    case kPixelOpaque32:
    case kPixelBgrx32:
    case kPixelRgbx32:
      return 4;
    case kPixelBgr24:
    case kPixelRgb24:
      return 3;
    case kPixelRgb565:
    case kPixelArgb1555:
    case kPixelRgb555:
      return 2;
    default:
      return 0;
  }
}

// Source index under the centre of output i of n over the extent from
// origin; clamped into 0..limit - 1 so that a rectangle starting left of
// or above the image never reads before it.
bool IndexMap(LArray<int64_t>& map, int64_t n, double extent, double origin, int64_t limit) {
  map.SetSizeDiscard(static_cast<uint64_t>(n));
  if (map.used != static_cast<uint64_t>(n)) return false;
  for (int64_t i = 0; i < n; ++i) {
    // Adding 0.5 samples at pixel centres: 2 outputs over an extent of 4 from origin 0 take source
    // pixels 1 and 3, not 0 and 2.
    double v = (static_cast<double>(i) + 0.5) * extent / static_cast<double>(n) + origin;
    // The limits are compared as doubles before the cast, since casting an out-of-range double to
    // an integer is undefined.
    int64_t k = v < 0 ? 0 : v >= static_cast<double>(limit) ? limit - 1 : static_cast<int64_t>(v);
    map[i] = k;
  }
  return true;
}

}  // namespace

int ResampleRectNearest(LImageBuffer& destination, const LImageBuffer& source, const LSourceRect& rect,
                        LProgressSink& progress) {
  int bpp = PixelBytes(source.format);
  if (!bpp || &source == &destination) return 2;
  if (progress.IsCancelled()) return 1;
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.w) || !std::isfinite(rect.h))
    return 2;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, source) || destination.format != source.format || !GetImagePlanes(d, destination))
    return 2;
  // With x 90 and w 20 in an image 100 wide, 10 remain. A negative x keeps its width, and outputs
  // left of the image repeat column 0.
  double ew = rect.x + rect.w > static_cast<double>(s.width) ? static_cast<double>(s.width) - rect.x : rect.w;
  double eh = rect.y + rect.h > static_cast<double>(s.height) ? static_cast<double>(s.height) - rect.y : rect.h;
  if (!(ew > 0) || !(eh > 0)) return 2;
  LArray<int64_t> cols, rows;
  if (!IndexMap(cols, d.width, ew, rect.x, s.width) || !IndexMap(rows, d.height, eh, rect.y, s.height)) return 2;
  for (int64_t j = 0; j < d.height; ++j) {
    const uint8_t* in = s.Row(0, rows[j]);
    uint8_t* out = d.Row(0, j);
    switch (bpp) {
      case 4:
        for (int64_t i = 0; i < d.width; ++i) std::memcpy(out + 4 * i, in + 4 * cols[i], 4);
        break;
      case 3:
        for (int64_t i = 0; i < d.width; ++i) std::memcpy(out + 3 * i, in + 3 * cols[i], 3);
        break;
      default:
        for (int64_t i = 0; i < d.width; ++i) std::memcpy(out + 2 * i, in + 2 * cols[i], 2);
        break;
    }
  }
  progress.SetProgress(1.0);
  return 0;
}
