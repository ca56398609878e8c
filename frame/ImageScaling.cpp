/*
 * Resizes, fits and crops image buffers by preparing a destination and handing it to one of
 * several scaling engines. The destination itself carries the target format and size, and the
 * engines take their goal from it. ScaleTo creates it, copies resolution and aspect, then calls
 * the nearest or the smooth routine, while CropAndScaleImage draws its rectangle directly. The
 * bilinear engine reallocates what it writes, so calls to it go through KeepingDescription; it
 * also serves formats for which the nearest and smooth routines have no engine.
 */
#include "frame/ImageScaling.h"

#include <cmath>

#include "base/math/Rational.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/AvPixelFormat.h"
#include "frame/BilinearScaler.h"
#include "frame/GpuScaleHooks.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGraphics.h"
#include "frame/ImagePlanes.h"
#include "frame/NearestResample.h"
#include "frame/PlanarResampler.h"
#include "frame/SwscaleHook.h"

namespace {

// The source's pixel aspect reduced, or 1:1 when a term is not positive.
void TakeAspect(LImageBuffer& destination, const LImageBuffer& source) {
  destination.aspectNum = 1;
  destination.aspectDen = 1;
  if (source.aspectNum > 0 && source.aspectDen > 0) {
    // The remainder is enough for the divisor: 64:48 gives the divisor of 48 and 16, which is 16,
    // and so 4:3. A g of 0 keeps the terms as they are instead of dividing by zero.
    uint32_t g = GreatestCommonDivisor(static_cast<uint32_t>(source.aspectDen),
                                       static_cast<uint32_t>(source.aspectNum % source.aspectDen));
    destination.aspectNum = g ? source.aspectNum / static_cast<int32_t>(g) : source.aspectNum;
    destination.aspectDen = g ? source.aspectDen / static_cast<int32_t>(g) : source.aspectDen;
  }
}

bool IsDrawable(int32_t f) { return f >= kPixelBgra32 && f <= kPixelRgb24; }

// Runs an engine that reallocates the destination, keeping the
// description fields the front set (aspect, resolution).
bool KeepingDescription(LImageBuffer& destination, bool (*engine)(LImageBuffer&, const LImageBuffer&, int32_t, int32_t),
                        const LImageBuffer& source) {
  // The copy must be taken before the engine runs, and it also supplies the target size. On
  // failure nothing is put back.
  LImageFormat kept = destination.Format();
  if (!engine(destination, source, kept.width, kept.height)) return false;
  destination.aspectNum = kept.aspectNum;
  destination.aspectDen = kept.aspectDen;
  destination.xPelsPerMeter = kept.xPelsPerMeter;
  destination.yPelsPerMeter = kept.yPelsPerMeter;
  return destination.IsValid();
}

}  // namespace

bool LImageBuffer::Create(int32_t w, int32_t h, int32_t pixelFormat) {
  // Success resets aspect and resolution, so callers that want to carry them over from a source
  // must set them after this call.
  LImageFormat f(pixelFormat, w, h);
  Allocate(f);
  if (IsValid()) {
    aspectNum = 1;
    aspectDen = 1;
    xPelsPerMeter = 0;
    yPelsPerMeter = 0;
  }
  return IsValid();
}

void FitSize(int32_t sw, int32_t sh, int32_t bw, int32_t bh, int32_t* width, int32_t* height) {
  // The source sides are divisors and must be positive. The smaller ratio wins: 640x400 into
  // 100x100 gives s = 0.15625, so 100 x 62.5, which the added half rounds to 100x63.
  double s = std::fmin(static_cast<double>(bw) / sw, static_cast<double>(bh) / sh);
  double w = std::trunc(sw * s + 0.5), h = std::trunc(sh * s + 0.5);
  // Converting a double beyond the int32_t range is undefined, hence the clamp before the cast.
  int32_t iw = w >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(w);
  int32_t ih = h >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(h);
  if (iw == 0) {
    iw = 1;
    ih = sh / sw;
  }
  // This test has to come second, because the quotient above can itself be 0: 200x100 in a 0x0 box
  // rounds to 0 on both sides, becomes 1x0 in the first branch and 2x1 here.
  if (ih == 0) {
    ih = 1;
    iw = sw / sh;
  }
  *width = iw;
  *height = ih;
}

void LImageBuffer::ScaleTo(LImageBuffer& destination, int32_t w, int32_t h, bool fit, int mode) const {
  // Creating the destination would replace the very pixels that are to be read.
  if (&destination == this) return;
  if (fit) {
    // Checked ahead of FitSize, which divides by both sides.
    if (width <= 0 || height <= 0) {
      destination.Reset();
      return;
    }
    FitSize(width, height, w, h, &w, &h);
  }
  if (w < 1 || h < 1 || !IsValid()) {
    destination.Reset();
    return;
  }
  if (!destination.Create(w, h, format)) return;
  destination.xPelsPerMeter = xPelsPerMeter;
  destination.yPelsPerMeter = yPelsPerMeter;
  TakeAspect(destination, *this);
  if (mode == kScaleNearest) {
    ScaleImageNearest(destination, *this);
  } else if (mode == kScaleSmooth) {
    ScaleImageSmooth(destination, *this);
  }
}

int ScaleToWithProgress(LProgressSink& progress, const LImageBuffer& source, LImageBuffer& destination,
                        int32_t width, int32_t height, bool fit, int mode) {
  if (progress.IsCancelled()) return 1;
  // ScaleTo returns nothing, so the outcome is read from the destination, which it resets when the
  // request or the source is unusable.
  source.ScaleTo(destination, width, height, fit, mode);
  return destination.IsValid() ? 0 : 2;
}

int CropAndScaleImage(LProgressSink& progress, const LImageBuffer& source, LImageBuffer& destination, int32_t x,
                      int32_t y, int32_t rw, int32_t rh, int32_t width, int32_t height, bool fit) {
  if (fit && rw > 0 && rh > 0) {
    double s = std::fmin(static_cast<double>(width) / rw, static_cast<double>(height) / rh);
    // Sides are cut down here, not rounded as in FitSize: a 640x400 rectangle into 100x100 gives
    // 100x62 where FitSize gives 100x63.
    width = static_cast<int32_t>(std::trunc(rw * s));
    if (width != 0) {
      height = static_cast<int32_t>(std::trunc(rh * s));
    } else {
      width = 1;
      height = rh / rw;
    }
    if (height == 0) {
      height = 1;
      width = rw / rh;
    }
  }
  if (&source == &destination) return 2;
  if (width <= 0 || height <= 0) {
    destination.Reset();
    return 0;
  }
  if (!source.IsValid()) return 2;
  destination.Create(width, height, source.format);
  // A cancel here or at the later test, like a refused format, leaves the destination allocated
  // but not drawn, so callers must go by the return code and not by IsValid().
  if (progress.IsCancelled()) return 1;
  if (!destination.IsValid()) return 2;
  destination.xPelsPerMeter = source.xPelsPerMeter;
  destination.yPelsPerMeter = source.yPelsPerMeter;
  TakeAspect(destination, source);
  if (source.format < kPixelBgra32 || source.format > kPixelArgb1555) return 2;
  // A rectangle reaching outside the source is refused outright.
  if (rw <= 0 || rh <= 0 || x < 0 || y < 0 || static_cast<int64_t>(x) + rw > source.width ||
      static_cast<int64_t>(y) + rh > source.height) {
    destination.Reset();
    return 2;
  }
  LImageBuffer scratch;
  LSurfaceImage image;
  LImageGraphics graphics(destination);
  // A source that cannot be described leaves the graphics unopened, so this failure and a failed
  // Open both end at the null surface test. The scratch buffer stays in scope until after the
  // draw, in case the image refers to its pixels.
  if (DescribeForSurface(source, scratch, image)) graphics.Open();
  LDrawingSurface* surface = graphics.Surface();
  if (!surface) {
    destination.Reset();
    return 2;
  }
  if (progress.IsCancelled()) return 1;
  // Nothing clears the new buffer first, unlike in DrawImageScaled, so the draw has to replace
  // pixels, alpha included, and not blend with what the memory holds.
  surface->SetSourceCopy(true);
  surface->SetInterpolation(kSurfaceQualityBestCubic);
  bool drawn = surface->DrawImage(image, x, y, rw, rh, 0, 0, width, height, 1.0);
  // The surface works on the destination, so it is closed before a failed draw resets that buffer.
  graphics.Close();
  if (!drawn) {
    destination.Reset();
    return 2;
  }
  return 0;
}

bool DrawImageScaled(LImageBuffer& destination, const LImageBuffer& source, int quality) {
  if (&source == &destination) return false;
  LImageGraphics graphics(destination);
  graphics.Open();
  LDrawingSurface* surface = graphics.Surface();
  if (!surface) return false;
  const uint8_t clear[4] = {0, 0, 0, 0};
  // Clearing comes before the draw so that old contents cannot show through transparent parts of
  // the source.
  surface->Clear(clear);
  graphics.DrawImageBuffer(source, 0, 0, destination.width, destination.height, 1.0, quality);
  return true;
}

void ScaleImageSmooth(LImageBuffer& destination, const LImageBuffer& source) {
  if (&source == &destination) return;
  // The GPU is tried first when either image is there or the target is NV12; if it refuses, the
  // CPU engines below take over.
  if ((source.IsOnGpu() || destination.IsOnGpu() || destination.format == kPixelNv12) &&
      ScaleImageGpu(destination, source, destination.width, destination.height))
    return;
  if (!source.IsValid()) return;
  // Passing the destination's own format and strides keeps its row layout, and also gives memory
  // to a destination that so far has only a description.
  destination.Allocate(destination.Format(), destination.stride0, destination.stride1, destination.stride2);
  if (!destination.IsValid()) return;
  if (IsDrawable(source.format)) {
    DrawImageScaled(destination, source, kSurfaceQualityBestCubic);
  } else if (IsI420PixelFormat(source.format)) {
    ScaleImagePlanar(destination, source);
  } else if (source.format == destination.format) {
    // Formats without a smooth engine still get their pixels.
    KeepingDescription(destination, ScaleImageBilinear, source);
  }
}

bool ScaleImageToSize(LImageBuffer& destination, const LImageBuffer& source) {
  if (&source == &destination || source.format != destination.format || !source.IsValid() ||
      destination.format == kPixelNone ||
      destination.width <= 0 || destination.height <= 0)
    return false;
  if ((source.IsOnGpu() || destination.IsOnGpu()) &&
      ScaleImageGpuFast(destination, source, destination.width, destination.height))
    return true;
  // Bilinear is tried before the slower general engines; its failure is not final.
  if (KeepingDescription(destination, ScaleImageBilinear, source)) return true;
  // The remaining engines write into existing memory, so a destination that has none at this point
  // gets it from its format and size.
  if (!destination.IsValid()) destination.Allocate(destination.Format());
  if (!destination.IsValid()) return false;
  if (IsDrawable(source.format)) return DrawImageScaled(destination, source, kSurfaceQualityBilinear);
  if (IsI420PixelFormat(source.format)) return ScaleYuvWithSwscale(destination, source);
  return false;
}

bool ScaleYuvWithSwscale(LImageBuffer& destination, const LImageBuffer& source) {
  if (!destination.IsValid() || source.format != destination.format || source.format < kPixelYuy2 ||
      source.format > kPixelNv12)
    return false;
  const LSwscaleCalls* calls = GetSwscaleCalls();
  // Both calls are required before a context is made, so that one is never created without a way
  // to free it. A missing scale call is handled later as a failed run.
  if (!calls || !calls->getContext || !calls->freeContext) return false;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, source) || !GetImagePlanes(d, destination)) return false;
  int planes = source.format == kPixelYuy2 ? 1 : source.format == kPixelNv12 ? 2 : 3;
  const uint8_t* sp[4] = {};
  uint8_t* dp[4] = {};
  int ss[4] = {}, ds[4] = {};
  for (int p = 0; p < planes; ++p) {
    // Swscale takes strides as int, so larger ones are refused before the narrowing casts.
    if (!s.plane[p] || !d.plane[p] || s.stride[p] > INT32_MAX || d.stride[p] > INT32_MAX) return false;
    sp[p] = s.plane[p];
    dp[p] = d.plane[p];
    ss[p] = static_cast<int>(s.stride[p]);
    ds[p] = static_cast<int>(d.stride[p]);
  }
  int av = PixelFormatToAv(source.format);
  // Both sides use the same pixel format, so only the size changes.
  void* context = calls->getContext(source.width, source.height, av, destination.width, destination.height, av, 2);
  if (!context) return false;
  // Swscale returns the number of rows written, so zero or a negative value is failure. The
  // context is freed before that is judged, on success and failure alike.
  int rows = calls->scale ? calls->scale(context, sp, ss, 0, source.height, dp, ds) : -1;
  calls->freeContext(context);
  return rows > 0;
}

void ScaleImageNearest(LImageBuffer& destination, const LImageBuffer& source) {
  LSilentProgressSink never;
  // The rectangle's 4294967295 exceeds any int32_t side, so it takes in the whole source whatever
  // its size. The silent sink is there because this routine offers no cancelling.
  if (ResampleRectNearest(destination, source, {0, 0, 4294967295.0, 4294967295.0}, never) == 2 &&
      source.format == destination.format) {
    // Formats without a point-sampling kernel (YUV) still get their pixels.
    KeepingDescription(destination, ScaleImageBilinear, source);
  }
}
