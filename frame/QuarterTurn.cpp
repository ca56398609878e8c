/*
 * Turns an image by 0, 90, 180 or 270 degrees and cuts a rectangle from the result. The rectangle
 * is in coordinates of the turned image and may reach past it; the part outside becomes fill.
 * RotateCropImage and RotateCropYuvImage check their images, deal with rectangles that miss the
 * picture, and pass planes to RotateCropPlane, which knows only rows, strides and pixel size. NV12
 * tries RotateCropImageGpu first and goes on to the planes if that returns false. Both entry
 * points return 0 when done and 2 on refusal or failure; the planar one returns 1 when cancelled.
 */
#include "frame/QuarterTurn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/math/Matrix4.h"
#include "base/media/PixelSizes.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/ImagePlanes.h"
#include "frame/QuarterTurnKernels.h"

namespace {

bool IsQuarterTurn(int32_t angle) { return angle == 0 || angle == 90 || angle == 180 || angle == 270; }
bool IsSideways(int32_t angle) { return angle == 90 || angle == 270; }

// Width and height of the rectangle, 0 when it is empty or inverted.
int64_t RectWidth(const LCropRect& r) { return std::max<int64_t>(int64_t{r.right} - r.left, 0); }
int64_t RectHeight(const LCropRect& r) { return std::max<int64_t>(int64_t{r.bottom} - r.top, 0); }

// The test of a rectangle lying wholly outside the turned image (turned
// width tw, height th).
bool WhollyOutside(const LCropRect& r, int64_t tw, int64_t th) {
  // A rectangle that only touches an edge, say left -5 to right 0, is not caught here;
  // RotateCropPlane then finds no covered column and fills everything.
  return (r.left < 0 && r.right < 0) || (r.top < 0 && r.bottom < 0) || (r.left >= tw && r.right >= tw) ||
         (r.top > th && r.bottom >= th);
}

uint8_t* Row(const LTurnPlane& p, int64_t y) { return p.bits + y * p.stride; }

}  // namespace

// Each false return comes before the first write, so a refused call leaves the destination as it
// was. Only angle is read from the object; the rectangle is an argument, which lets the chroma
// planes pass a halved one.
bool LRotateCrop::RotateCropPlane(const LTurnPlane& dst, const LTurnPlane& src, const LCropRect& rect, int bpp,
                                  const uint8_t fill[4]) const {
  int64_t wd = RectWidth(rect), hd = RectHeight(rect);
  if (!IsQuarterTurn(angle) || bpp < 1 || bpp > 4 || wd == 0 || hd == 0) return false;
  if (wd != dst.width || hd != dst.height || !dst.bits || !src.bits) return false;
  int64_t w = src.width, h = src.height;
  int64_t tw = IsSideways(angle) ? h : w, th = IsSideways(angle) ? w : h;

  // The covered block: in the turned image from (x0, y0), in the destination
  // from (dx0, dy0), cw x ch pixels (none when the rectangle misses).
  int64_t x0 = std::max<int64_t>(rect.left, 0), y0 = std::max<int64_t>(rect.top, 0);
  // With a turned width of 100 and a rectangle from -10 to 50, x0 is 0, cw is 50 and dx0 is 10:
  // ten fill pixels, then fifty from the image.
  int64_t cw = std::max<int64_t>(std::min<int64_t>(rect.right, tw) - x0, 0);
  int64_t ch = std::max<int64_t>(std::min<int64_t>(rect.bottom, th) - y0, 0);
  // Both must be zero so that each row below takes the full-width fill. A rectangle from -5 to -3
  // has dx0 = 5 but is only 2 wide, and the side fill would run past the row.
  if (cw == 0 || ch == 0) cw = ch = 0;
  int64_t dx0 = x0 - rect.left, dy0 = y0 - rect.top;

  // Margins: whole rows above and below the block, sides beside it.
  for (int64_t y = 0; y < hd; ++y) {
    uint8_t* out = Row(dst, y);
    if (y < dy0 || y >= dy0 + ch) {
      FillPixels(out, wd, bpp, fill);
    } else {
      FillPixels(out, dx0, bpp, fill);
      FillPixels(out + (dx0 + cw) * bpp, wd - dx0 - cw, bpp, fill);
    }
  }
  if (cw == 0) return true;

  uint8_t* out = Row(dst, dy0) + dx0 * bpp;
  switch (angle) {
    case 0:
      for (int64_t j = 0; j < ch; ++j) {
        std::memcpy(out + j * dst.stride, Row(src, y0 + j) + x0 * bpp, static_cast<size_t>(cw * bpp));
      }
      break;
    case 180:
      for (int64_t j = 0; j < ch; ++j) {
        // Turned columns 2 to 6 of a source 10 wide are source columns 7 down to 3, so the run to
        // reverse starts at 10 - 2 - 5 = 3.
        ReversePixels(out + j * dst.stride, Row(src, h - 1 - y0 - j) + (w - x0 - cw) * bpp, cw, bpp);
      }
      break;
    case 90:
      // The source pointer is the pixel that lands in the block's top-left corner. For an
      // uncropped 4 x 3 source that is row 2, column 0, the bottom-left pixel, so the turn is
      // clockwise.
      TransposeTurn90(out, dst.stride, Row(src, h - 1 - x0) + y0 * bpp, src.stride, ch, cw, bpp);
      break;
    default:
      // Here the corner pixel of the same 4 x 3 source is row 0, column 3, its top-right one.
      TransposeTurn270(out, dst.stride, Row(src, x0) + (w - 1 - y0) * bpp, src.stride, ch, cw, bpp);
      break;
  }
  return true;
}

int RotateCropImage(LImageBuffer& dst, const LImageBuffer& src, int32_t angle, int32_t bpp, const LRotateCrop& rect) {
  LCropRect r = rect.Rect();
  if (!IsQuarterTurn(angle) || bpp < 1 || bpp > 4 || BitsPerPixel(src.format) != 8 * bpp) return 2;
  if (dst.format != src.format || !src.IsValid() || RectWidth(r) == 0 || RectHeight(r) == 0) return 2;
  if (dst.width != RectWidth(r) || dst.height != RectHeight(r)) return 2;
  if (!dst.store) dst.Allocate(dst.Format());
  if (!dst.IsValid()) return 2;

  int64_t tw = IsSideways(angle) ? src.height : src.width;
  int64_t th = IsSideways(angle) ? src.width : src.height;
  if (WhollyOutside(r, tw, th)) {
    dst.Clear();
    return 0;
  }
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return 2;
  // The angle argument replaces the one stored in rect, which supplies only the rectangle; the
  // copy leaves the caller's object unchanged.
  LRotateCrop turn = rect;
  turn.angle = angle;
  const uint8_t zero[4] = {0, 0, 0, 0};
  LTurnPlane dp = {d.plane[0], dst.width, static_cast<int64_t>(d.stride[0]), dst.height};
  LTurnPlane sp = {s.plane[0], src.width, static_cast<int64_t>(s.stride[0]), src.height};
  return turn.RotateCropPlane(dp, sp, r, bpp, zero) ? 0 : 2;
}

int LRotateCrop::RotateCropYuvImage(LProgressSink& progress, LImageBuffer& dst, const LImageBuffer& src) {
  if (!IsPlanarPixelFormat(src.format) || dst.format != src.format || !IsQuarterTurn(angle)) return 2;
  LCropRect r = Rect();
  if (RectWidth(r) == 0 || RectHeight(r) == 0 || dst.width != RectWidth(r) || dst.height != RectHeight(r)) return 2;
  if (!src.IsValid()) return 2;
  uFill = vFill = 128;
  // Black is luma 0 in full range and 16 in limited range, with both chroma values at 128.
  lumaFill = src.format == kPixelI420Full ? 0 : 16;

  int64_t tw = IsSideways(angle) ? src.height : src.width;
  int64_t th = IsSideways(angle) ? src.width : src.height;
  if (WhollyOutside(r, tw, th)) {
    if (!dst.store) dst.Allocate(dst.Format());
    return dst.FillOpaqueBlack() == 0 ? 0 : 2;
  }
  if (src.format == kPixelNv12 && RotateCropImageGpu(dst, src)) return 0;
  if (!dst.store) dst.Allocate(dst.Format());

  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return 2;
  uint8_t luma[4] = {static_cast<uint8_t>(lumaFill), 0, 0, 0};
  LTurnPlane dp = {d.plane[0], dst.width, static_cast<int64_t>(d.stride[0]), dst.height};
  LTurnPlane sp = {s.plane[0], src.width, static_cast<int64_t>(s.stride[0]), src.height};
  if (!RotateCropPlane(dp, sp, r, 1, luma)) return 2;
  // This is the only cancel test, so a result of 1 leaves the luma written and the chroma not.
  if (progress.IsCancelled()) return 1;

  // Chroma: the rectangle halved (arithmetic shifts), planes of half size
  // rounded up.
  int32_t cl = r.left >> 1, ct = r.top >> 1;
  int32_t cwd = static_cast<int32_t>((RectWidth(r) + 1) >> 1), chd = static_cast<int32_t>((RectHeight(r) + 1) >> 1);
  // The far edges are built from the rounded-up size, since RotateCropPlane insists that rectangle
  // and destination agree. Columns -3 to 4 are 7 wide and give cl = -2, cwd = 4 and a chroma
  // rectangle from -2 to 2.
  LCropRect cr = {cl, ct, cl + cwd, ct + chd};
  int32_t csw = static_cast<int32_t>(s.chromaWidth), csh = static_cast<int32_t>(s.chromaRows);
  if (src.format == kPixelNv12) {
    // Interleaved chroma turns as two-byte samples with one fill pair.
    uint8_t pair[4] = {static_cast<uint8_t>(uFill), static_cast<uint8_t>(vFill), 0, 0};
    return RotateCropPlane({d.plane[1], cwd, static_cast<int64_t>(d.stride[1]), chd},
                           {s.plane[1], csw, static_cast<int64_t>(s.stride[1]), csh}, cr, 2, pair)
               ? 0
               : 2;
  }
  uint8_t u[4] = {static_cast<uint8_t>(uFill), 0, 0, 0}, v[4] = {static_cast<uint8_t>(vFill), 0, 0, 0};
  bool done = RotateCropPlane({d.plane[1], cwd, static_cast<int64_t>(d.stride[1]), chd},
                              {s.plane[1], csw, static_cast<int64_t>(s.stride[1]), csh}, cr, 1, u) &&
              RotateCropPlane({d.plane[2], cwd, static_cast<int64_t>(d.stride[2]), chd},
                              {s.plane[2], csw, static_cast<int64_t>(s.stride[2]), csh}, cr, 1, v);
  return done ? 0 : 2;
}

bool LRotateCrop::RotateCropImageGpu(LImageBuffer& dst, const LImageBuffer& src) const {
  if (!src.IsValid() || dst.format == kPixelNone || dst.width <= 0 || dst.height <= 0) return false;
  if (!IsQuarterTurn(angle) || right <= left || bottom <= top) return false;
  int64_t w = src.width, h = src.height;
  if (angle == 0 && left == 0 && top == 0 && right == w && bottom == h) return CopyImageToGpu(dst, src);
  const uint8_t transparent[4] = {0, 0, 0, 0};
  // The quad covers only the turned image, so the clear supplies the margins around it.
  if (!ClearGpu(dst, transparent) || dst.width <= 0 || dst.height <= 0) return false;

  // The quad's corners by angle: (a, b), (a, d), (c, b), (c, d) with texture
  // coordinates (0,0), (0,1), (1,0), (1,1).
  static const float kCorners[4][4] = {{0, 0, 2, -2}, {0, 2, 2, 0}, {-2, 2, 0, 0}, {-2, 0, 0, -2}};
  // Each row places the 2 x 2 quad so that its turn about the origin swings it onto the same
  // square, x from 0 to 2 and y from -2 to 0. The scaling and shift below therefore need no case
  // per angle.
  const float* k = kCorners[angle / 90];
  LGpuQuadVertex quad[4] = {{k[0], k[1], 0, 1, 0, 0}, {k[0], k[3], 0, 1, 0, 1}, {k[2], k[1], 0, 1, 1, 0},
                            {k[2], k[3], 0, 1, 1, 1}};

  // Turned by -angle about z, squeezed for sideways turns, scaled to the
  // rectangle and moved to its corner.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  RotateMatrix4(m, -static_cast<float>(angle) * 0.017453292f);
  // The translation sits in m[12] and m[13], so a column holds everything that feeds one output
  // axis, and scaling it acts after the turn. It must come before the shift, which would otherwise
  // be scaled too.
  auto scaleColumn = [&m](int column, double by) {
    for (int row = 0; row < 4; ++row) m[4 * row + column] = static_cast<float>(m[4 * row + column] * by);
  };
  double fw = static_cast<double>(w), fh = static_cast<double>(h);
  double rw = static_cast<double>(right) - left, rh = static_cast<double>(bottom) - top;
  // The two factors combine to turned size over rectangle size. A 640 x 480 image turned by 90
  // into a 480 x 640 rectangle gets 480 / 640 * 640 / 480 = 1 across, so the quad exactly fills
  // the target.
  if (IsSideways(angle)) {
    scaleColumn(0, fh / fw);
    scaleColumn(1, fw / fh);
  }
  scaleColumn(0, fw / rw);
  scaleColumn(1, fh / rh);
  // Clip space is 2 units wide. With left = 100 and a width of 400 the quad starts at -1.5, which
  // puts turned column 100 on the left edge at -1. The signs flip for top because y points up.
  m[12] += left == 0 ? -1.0f : static_cast<float>(-1.0 - 2.0 * left / rw);
  m[13] += top == 0 ? 1.0f : static_cast<float>(1.0 + 2.0 * top / rh);

  if (!IsGpuUsable()) return false;
  LGpuShader shader = src.format == kPixelNv12   ? kShaderRotateCropNv12
                      : src.format == kPixelI420 ? kShaderRotateCropI420
                                                 : kShaderRotateCropBgra;
  return RunGpuShaderConst(shader, dst, src, quad, m);
}
