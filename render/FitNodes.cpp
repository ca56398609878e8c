/*
 * Computes target sizes and hands the drawing to the blur-padding and resize nodes. Both factories
 * return the upstream itself when its size already fits.
 */
#include "render/FitNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/ImageFormat.h"
#include "render/BlurPaddedSource.h"
#include "render/ResizeSource.h"

namespace {

int32_t EvenUp(int64_t v) {
  // Odd values go up by one, 853 to 854; the cap is the largest even 32-bit integer.
  const int64_t even = v + (v & 1);
  return static_cast<int32_t>(std::min<int64_t>(even, 0x7FFFFFFE));
}

}  // namespace

LFrameSourcePtr CreateFillFitFrameSource(const LFrameSourcePtr& upstream, int32_t width, int32_t height,
                                         double blurPercent) {
  const LImageFormat& f = upstream->format.image;
  if (f.width == width && f.height == height) return upstream;
  // The background's blur radius in output pixels: the blur node's coarse
  // grid has cells of that side.
  const double percent = std::isfinite(blurPercent) ? std::clamp(blurPercent, 0.0, 100.0) : 0.0;
  // For example, 10 percent at 1280 x 720 gives a radius of 72.
  const double radius = percent / 100.0 * std::min(width, height);
  return CreateBlurPaddedFrameSource(upstream, width, height, radius);
}

LFrameSourcePtr CreateSquarePixelFrameSource(const LFrameSourcePtr& upstream, int32_t* aspectIn, int32_t* aspectOut,
                                             bool highQuality) {
  if (upstream->IsNull() || !aspectIn || !aspectOut) return LFrameSourcePtr();
  const LImageFormat& f = upstream->format.image;
  const int64_t W = std::llabs(static_cast<int64_t>(f.width)), H = std::llabs(static_cast<int64_t>(f.height));
  if (*aspectIn == 0 || *aspectOut == 0) {
    const LRational display = f.GetDisplayAspectRatio();
    *aspectIn = display.numerator;
    *aspectOut = display.denominator;
  }
  const int64_t a = *aspectIn, b = *aspectOut;
  if (a <= 0 || b <= 0) return LFrameSourcePtr();
  // One side only ever grows. 720 x 576 shown at 16:9 gives 16 * 576 / 9 = 1024, wider than 720,
  // so the width becomes 1024. 720 x 480 at 4:3 gives 640, so the height becomes 3 * 720 / 4 = 540
  // instead.
  const int64_t candidate = std::max<int64_t>(0, a * H / b);
  int64_t w = W, h = H;
  if (W < candidate)
    w = candidate;
  else
    h = b * W / a;
  const int32_t newW = EvenUp(w), newH = EvenUp(h);
  LFrameSourcePtr out = upstream;
  if (newW != W || newH != H) out = CreateResizedFrameSource(upstream, newW, newH, highQuality);
  if (out->IsNull()) return LFrameSourcePtr();
  // Without a resize, out is the upstream itself, so this changes the format of the shared source
  // object.
  out->format.image.aspectNum = out->format.image.aspectDen = 1;
  return out;
}
