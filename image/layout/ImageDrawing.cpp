/*
 * Puts image pixels on a surface's 4-byte pixels, copied as they are or blended by their alpha.
 * The public functions differ only in the source rectangle and the per-pixel operation they hand
 * to ForEachPixel, which checks both sides, clips, and moves a source cursor in step with a
 * pointer into the surface. Nothing is reported back: when a check fails or nothing overlaps, the
 * surface stays untouched.
 */
#include "image/layout/ImageDrawing.h"

#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"
#include "platform/DrawingSurface.h"

namespace {

bool Drawable(const LImageBuffer& image) { return image.IsValid() && image.format >= 0 && image.format < 10; }

bool SurfaceUsable(const LSurfaceImage& target) {
  return target.pixels && target.width > 0 && target.height > 0 &&
         (target.kind == kSurfaceStraightBgra || target.kind == kSurfaceOpaqueBgrx);
}

// Visits each source pixel of the rectangle (column, 0, width, height)
// that lands inside the surface at (x, y), as B, G, R, A.
template <typename Put>
void ForEachPixel(LSurfaceImage& target, const LImageBuffer& image, int32_t x, int32_t y, int32_t column,
                  int32_t width, int32_t height, Put put) {
  if (!Drawable(image) || !SurfaceUsable(target)) return;
  // Clip the source rectangle to the image first, then to the surface.
  if (column < 0) {
    width += column;
    // Columns cut off on the left move the target position right by the same amount: column -3,
    // width 10, x 5 becomes column 0, width 7, x 8.
    x -= column;
    column = 0;
  }
  if (column >= image.width || width <= 0 || height <= 0) return;
  if (width > image.width - column) width = image.width - column;
  if (height > image.height) height = image.height;
  // A negative x or y becomes a count of source pixels to skip: x = -4 with width 10 on a surface
  // 100 wide gives skipX 4 and w = 6, written from surface column 0.
  int32_t skipX = x < 0 ? -x : 0;
  int32_t skipY = y < 0 ? -y : 0;
  const int32_t w = (x + width > target.width ? target.width - x : width) - skipX;
  const int32_t h = (y + height > target.height ? target.height - y : height) - skipY;
  if (w <= 0 || h <= 0) return;
  LPixelCursor cursor;
  InitPixelCursorRect(cursor, const_cast<LImageBuffer&>(image), column + skipX, skipY, w, h, 0);
  if (cursor.count == 0) return;
  uint8_t colour[4];
  for (int32_t row = 0; row < h; ++row) {
    uint8_t* out = target.pixels + target.stride * (y + skipY + row) + 4 * static_cast<int64_t>(x + skipX);
    // The cursor runs through the whole rectangle without being set again for each row, so exactly
    // w steps per row keep it in line with out.
    for (int32_t k = 0; k < w && !cursor.Done(); ++k, cursor.Next(), out += 4) put(out, cursor.Read(colour));
  }
}

void PutOpaque(uint8_t* out, const uint8_t* colour) {
  out[0] = colour[0];
  out[1] = colour[1];
  out[2] = colour[2];
  out[3] = colour[3];
}

}  // namespace

void DrawImageToDC(LSurfaceImage& target, const LImageBuffer& image, int32_t x, int32_t y) {
  ForEachPixel(target, image, x, y, 0, image.width, image.height, PutOpaque);
}

void DrawImageRegionToDC(LSurfaceImage& target, const LImageBuffer& image, int32_t x, int32_t y,
                         int32_t sourceColumn, int32_t width, int32_t height) {
  ForEachPixel(target, image, x, y, sourceColumn, width, height, PutOpaque);
}

void AlphaDrawImageToDC(LSurfaceImage& target, const LImageBuffer& image, int32_t x, int32_t y) {
  ForEachPixel(target, image, x, y, 0, image.width, image.height, [](uint8_t* out, const uint8_t* colour) {
    const int32_t a = (255 * colour[3] * 257 + 255) >> 16;
    // The surface keeps its own fourth byte. For d = 200, colour 100 and a = 128 the shifted term
    // is -51, as the shift rounds down, and the result is 149.
    for (int c = 0; c < 3; ++c) {
      const int32_t d = out[c];
      out[c] = static_cast<uint8_t>(d + (((colour[c] - d) * a * 257 + 255) >> 16));
    }
  });
}
