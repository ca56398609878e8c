/*
 * Rotates images in two ways: a whole image by an angle in turns, and a foreground turned about
 * one of its corners over a background. Quarter turns move pixels directly and keep the source
 * format, while other angles are drawn through LImageGraphics into a larger BGRA32 canvas. Corner
 * turns try a GPU pass first and fall back to drawing on the CPU. The whole-image functions return
 * 0 when done, 1 when cancelled and 2 on failure, and may already have replaced the destination in
 * the last two cases.
 */
#include "frame/ImageRotation.h"

#include <algorithm>
#include <cmath>

#include "base/media/PixelSizes.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/ImageGraphics.h"
#include "frame/QuarterTurn.h"

namespace {

bool IsDrawingFormat(int32_t f) { return f >= kPixelBgra32 && f <= kPixelArgb1555; }

// Bytes per pixel of a format that turns pixel by pixel; 0 for the others.
int32_t TurnBytes(int32_t f) {
  // These formats share bytes or chroma samples between pixels, so a pixel cannot be moved on its
  // own.
  if (f == kPixelYuy2 || f == kPixelIndexed4 || IsPlanarPixelFormat(f)) return 0;
  int32_t bits = BitsPerPixel(f);
  return bits % 8 == 0 && bits >= 8 && bits <= 32 ? bits / 8 : 0;
}

int QuarterTurn(LProgressSink& progress, const LImageBuffer& source, LImageBuffer& destination, int32_t degrees) {
  // A sideways turn swaps width with height and, below, the horizontal with the vertical
  // resolution.
  bool sideways = degrees == 90 || degrees == 270;
  int32_t w = sideways ? source.height : source.width;
  int32_t h = sideways ? source.width : source.height;
  int32_t bpp = TurnBytes(source.format);
  bool planar = IsPlanarPixelFormat(source.format);
  if (!source.IsValid() || (!bpp && !planar)) return 2;
  destination.Create(w, h, source.format);
  destination.xPelsPerMeter = sideways ? source.yPelsPerMeter : source.xPelsPerMeter;
  destination.yPelsPerMeter = sideways ? source.xPelsPerMeter : source.yPelsPerMeter;
  if (progress.IsCancelled()) return 1;
  if (!destination.IsValid()) return 2;
  LRotateCrop turn;
  turn.angle = degrees;
  // The crop rectangle is given in the turned size, so it covers the whole destination.
  turn.right = w;
  turn.bottom = h;
  if (planar) return turn.RotateCropYuvImage(progress, destination, source) == 0 ? 0 : 2;
  return RotateCropImage(destination, source, degrees, bpp, turn);
}

// The corner turn as one quad pass on the GPU: a copy of the background
// with the foreground drawn over it, turned about the pivot in clip space
// with x stretched by the frame's aspect so that the turn is not skewed.
bool CornerRotationOnGpu(const LCornerRotation& turn, LImageBuffer& destination, const LImageBuffer& foreground,
                         const LImageBuffer& background) {
  if (background.format != kPixelBgra32 || !IsGpuUsable()) return false;
  // The pass draws into a separate buffer, so a failure leaves destination untouched for the CPU
  // path.
  LImageBuffer target;
  if (!CopyImageToGpu(target, background)) return false;
  double a = static_cast<double>(background.width) / std::max(background.height, 1);
  double theta = (turn.clockwise ? turn.angle : -turn.angle) * 0.017453292519943295;
  double c = std::cos(theta), s = std::sin(theta);
  // The pivot in clip space, where x and y run from -1 to 1 and y points up, so the top corners
  // have y = 1.
  double px = (turn.pivot == kPivotTopRight || turn.pivot == kPivotBottomRight) ? 1 : -1;
  double py = turn.pivot >= kPivotBottomLeft ? -1 : 1;
  // Row vectors: x' = c x + (s / a) y + tx, y' = -a s x + c y + ty.
  float m[16] = {static_cast<float>(c), static_cast<float>(-a * s), 0, 0,
                 static_cast<float>(s / a), static_cast<float>(c), 0, 0,
                 0, 0, 1, 0,
                 static_cast<float>(px - (c * px + s / a * py)), static_cast<float>(py - (-a * s * px + c * py)), 0, 1};
  // Strip order is top left, bottom left, top right, bottom right; v grows downwards while
  // clip-space y grows upwards.
  const LGpuQuadVertex quad[4] = {{-1, 1, 0, 1, 0, 0}, {-1, -1, 0, 1, 0, 1}, {1, 1, 0, 1, 1, 0}, {1, -1, 0, 1, 1, 1}};
  if (!RunGpuShaderConst(kShaderRotateCropBgra, target, foreground, quad, m)) return false;
  destination.MoveFrom(target);
  return true;
}

}  // namespace

int RotateImageByAngle(LProgressSink& progress, const LImageBuffer& source, LImageBuffer& destination,
                       double angle) {
  // The destination is recreated before the source is read, so they cannot be the same buffer.
  if (!std::isfinite(angle) || &source == &destination) return 2;
  // Taking off the floor brings negative angles into range: -0.25 becomes 0.75, a turn of 270
  // degrees.
  double fraction = angle - std::floor(angle);
  // Narrowing to float lets an angle within rounding error of a quarter, such as 0.2500000001,
  // take the exact path.
  float f = static_cast<float>(fraction);
  if (f == 0.0f || f == 0.25f || f == 0.5f || f == 0.75f) return QuarterTurn(progress, source, destination, static_cast<int32_t>(f * 360));
  if (!source.IsValid()) return 2;

  double d = fraction * 360.0;
  double r = d * 0.01745329251;
  double c = std::cos(r), s = std::sin(r);
  double hw = source.width / 2.0, hh = source.height / 2.0;
  // The four corners turned about the centre; their spread gives the canvas that holds the whole
  // turned image. A 100 x 100 image at 0.125 turns spans 141.42 both ways and gets 142 x 142.
  double xs[4] = {hw * c - hh * s, -hw * c - hh * s, hw * c + hh * s, -hw * c + hh * s};
  double ys[4] = {hw * s + hh * c, -hw * s + hh * c, hw * s - hh * c, -hw * s - hh * c};
  double nw = std::ceil(*std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4));
  double nh = std::ceil(*std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4));
  // Written as a negated comparison so that NaN is refused too; the casts to int32_t below need
  // values in range.
  if (!(nw < 2147483647.0) || !(nh < 2147483647.0)) return 2;
  destination.Create(static_cast<int32_t>(nw), static_cast<int32_t>(nh), kPixelBgra32);
  if (progress.IsCancelled()) return 1;
  if (!destination.IsValid()) return 2;
  destination.xPelsPerMeter = source.xPelsPerMeter;
  destination.yPelsPerMeter = source.yPelsPerMeter;
  // The turned image does not reach the corners of the canvas, so these keep what Clear leaves.
  destination.Clear();
  if (progress.IsCancelled()) return 1;
  if (!IsDrawingFormat(source.format)) return 2;

  LImageBuffer scratch;
  LSurfaceImage image;
  if (!DescribeForSurface(source, scratch, image)) return 2;
  LImageGraphics graphics(destination);
  graphics.Open();
  LDrawingSurface* surface = graphics.Surface();
  if (!surface) return 2;
  surface->SetSourceCopy(true);
  // Together the three transforms turn about the canvas centre. The source is drawn centred there,
  // so a 100-pixel side in a 142-pixel canvas starts at 21.
  surface->TranslateTransform(nw / 2, nh / 2);
  surface->RotateTransform(d);
  surface->TranslateTransform(-nw / 2, -nh / 2);
  bool drawn = surface->DrawImage(image, 0, 0, source.width, source.height, (nw - source.width) / 2,
                                  (nh - source.height) / 2, source.width, source.height, 1.0);
  return drawn ? 0 : 2;
}

bool RenderCornerRotation(const LCornerRotation& turn, LImageBuffer& destination, const LImageBuffer& foreground,
                          const LImageBuffer& background) {
  // The foreground may not be the destination, as the background is copied over it first. The
  // background itself is not excluded.
  if (&destination == &foreground || !foreground.IsValid() || !background.IsValid() ||
      foreground.width != background.width ||
      foreground.height != background.height || foreground.format != background.format)
    return false;
  if (!IsDrawingFormat(background.format) || !std::isfinite(turn.angle)) return false;
  if (turn.pivot < kPivotTopLeft || turn.pivot > kPivotBottomRight) return false;
  if (CornerRotationOnGpu(turn, destination, foreground, background)) return true;
  // A destination that already fits keeps its memory; this also stops Create from running on the
  // background when both are the same buffer.
  if (destination.format != background.format || destination.width != background.width ||
      destination.height != background.height || !destination.IsValid()) {
    if (!destination.Create(background.width, background.height, background.format)) return false;
  }
  // The background must be in place before the painter opens, since the foreground is drawn on top
  // of it.
  if (!destination.CopyPixels(background)) return false;
  LImageBuffer scratch;
  LSurfaceImage image;
  if (!DescribeForSurface(foreground, scratch, image)) return false;
  // Declared after scratch and so destroyed before it. For formats drawn through a copy, the
  // pixels reach destination when this closes on return.
  LImageGraphics graphics(destination);
  graphics.Open();
  LDrawingSurface* surface = graphics.Surface();
  if (!surface) return false;
  // Pixel coordinates with y pointing down: for a 640 x 480 frame the bottom-right pivot is (640,
  // 480). The comparison below relies on both bottom pivots being numbered after the top ones.
  double px = (turn.pivot == kPivotTopRight || turn.pivot == kPivotBottomRight) ? foreground.width : 0;
  double py = turn.pivot >= kPivotBottomLeft ? foreground.height : 0;
  surface->SetSourceCopy(true);
  surface->TranslateTransform(px, py);
  // This angle is in degrees, unlike the turns RotateImageByAngle takes.
  surface->RotateTransform(turn.clockwise ? turn.angle : -turn.angle);
  surface->TranslateTransform(-px, -py);
  return surface->DrawImage(image, 0, 0, image.width, image.height, 0, 0, foreground.width, foreground.height, 1.0);
}
