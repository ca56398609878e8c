/*
 * Builds chains of filter nodes around a source or a writer; apart from the size arithmetic,
 * nothing is computed until frames flow. On the source side the order is square pixels, alpha
 * flattening, scaling, pixel format and centring, each step wrapping the result of the one before.
 * Null sources pass through the steps unwrapped, so their kind survives, while a null writer is
 * replaced by a null sink.
 */
#include "export/front/VideoFitting.h"

#include <cmath>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "export/front/CentredOnBlackSource.h"
#include "frame/DisplayAspect.h"
#include "frame/FitSinks.h"
#include "frame/FrameRateNodes.h"
#include "frame/PixelFormat.h"
#include "frame/RotateCropFilter.h"
#include "render/FitNodes.h"
#include "render/FixedRateSource.h"
#include "render/PixelFormatSource.h"
#include "render/ResizeSource.h"

namespace {

// A zero on either side of the ratio means the display shape is unknown.
bool AspectKnown(const LImageFormat& f) {
  LRational r = f.GetDisplayAspectRatio();
  return r.numerator != 0 && r.denominator != 0;
}

// Rounds half up for positive values and never goes below 1, so a very thin picture keeps a
// visible side.
int32_t RoundSide(double v) {
  int32_t n = static_cast<int32_t>(v + 0.5);
  return n < 1 ? 1 : n;
}

LFrameSourcePtr Resized(const LFrameSourcePtr& source, int32_t w, int32_t h, bool highQuality) {
  if (source->IsNull()) return source;
  return CreateResizedFrameSource(source, w, h, highQuality);
}

}  // namespace

// The side that limits the picture takes the target's value and the other follows from the shape.
// For 1920 x 1080 into 640 x 480, 1.33 is not above 1.78, so the width is 640 and the height 640 /
// 1.78 = 360. A source side of 0 or less leaves the target size unchanged.
void FitSizeInside(int32_t e, int32_t d, int32_t targetW, int32_t targetH, int32_t* fittedW, int32_t* fittedH) {
  int32_t w = targetW, h = targetH;
  if (targetW == 0 || targetH == 0) {
    w = h = 0;
  } else if (e > 0 && d > 0) {
    double x = static_cast<double>(e) / d;
    if (static_cast<double>(targetW) / targetH > x) {
      w = RoundSide(targetH * x);
      h = targetH;
    } else {
      w = targetW;
      h = RoundSide(targetW / x);
    }
    // Avoids a one-pixel bar caused by rounding: 853 x 480 into 1920 x 1080 gives a width of 1919,
    // which becomes 1920.
    if (w - targetW == 1 || targetW - w == 1) w = targetW;
    if (h - targetH == 1 || targetH - h == 1) h = targetH;
  }
  *fittedW = w;
  *fittedH = h;
}

LFrameSourcePtr MakeSquarePixelFrameSource(const LFrameSourcePtr& source, bool highQuality) {
  const LImageFormat& f = source->format.image;
  // Equal parts mean the pixels are square already, and an aspect without two positive parts
  // cannot be corrected; both return the source itself.
  if (source->IsNull() || f.aspectNum == f.aspectDen || f.aspectNum <= 0 || f.aspectDen <= 0) return source;
  int32_t in = 0, out = 0;
  return CreateSquarePixelFrameSource(source, &in, &out, highQuality);
}

LFrameSourcePtr FitVideoSourceToFormat(const LFrameSourcePtr& source, const LVideoFormat& target, bool highQuality,
                                       bool keepPixelAspect) {
  if (source->GetNullKind() == kFrameNullNoSource) return source;
  LFrameSourcePtr current = source;
  const LImageFormat& want = target.image;
  if (!keepPixelAspect) current = MakeSquarePixelFrameSource(current, highQuality);
  // Transparent parts become black on the way to a writer that keeps no
  // alpha; a writer that does keep it gets the frames as they are.
  if (!current->IsNull() && PixelFormatHasAlpha(current->format.image.format) && !PixelFormatHasAlpha(want.format))
    current = LFrameSourcePtr(CheckedNew<LAlphaFlattenFilter>(current));
  // Bound only now because the steps above may replace current, and not to be read after the
  // resize below, which replaces it again.
  const LImageFormat& have = current->format.image;
  if (!(have.width == want.width && have.height == want.height && HaveSameDisplayAspect(have, want))) {
    int32_t w = want.width, h = want.height;
    if (have.IsValid()) {
      // Fit the picture's display shape (its pixels may be non-square when
      // the pixel aspect is kept) into the target's display shape.
      int32_t displayW = have.width, displayH = have.height;
      if (keepPixelAspect && have.aspectNum > 0 && have.aspectDen > 0 && want.aspectNum > 0 && want.aspectDen > 0) {
        // Width is restated in the target's pixels: 720 x 576 at 16:15 for a 1:1 target has
        // stretch 1.067 and displayW 768, which fits 1280 x 720 as 960 x 720.
        double stretch = static_cast<double>(have.aspectNum) * want.aspectDen / (static_cast<double>(have.aspectDen) *
                                                                               want.aspectNum);
        displayW = RoundSide(have.width * stretch);
      }
      FitSizeInside(displayW, displayH, want.width, want.height, &w, &h);
    }
    current = Resized(current, w, h, highQuality);
  }
  if (current->IsNull()) return current;
  current = CreatePixelFormatSource(current, want.format);
  // Centring comes last because the fitted picture may be smaller than the target on one side, and
  // the writer needs the exact size.
  current = CreateCentredOnBlackFrameSource(current, want.width, want.height);
  if (!current->IsNull()) {
    // Set on the outermost node, since that is the format the caller reads.
    current->format.image.aspectNum = want.aspectNum;
    current->format.image.aspectDen = want.aspectDen;
  }
  return current;
}

double SinkFrameRate(double rate) {
  // Written as a negation so that NaN also takes the default, along with zero and negative rates.
  if (!(rate > 0.0)) return 30.0;
  return rate > 1000000.0 ? 1000000.0 : rate;
}

LFrameSinkRef FitFrameSinkToFormat(const LVideoFormat& frameFormat, const LFrameSinkRef& writer) {
  if (writer->IsNull()) return LFrameSinkRef::CreateNull(kFrameNullUnusable);
  const LImageFormat& have = frameFormat.image;
  const LImageFormat& want = writer->format.image;
  if (have.format == want.format && have.width == want.width && have.height == want.height) return writer;
  // Another size: scaled to fit inside the writer's frame keeping its shape,
  // then centred with black bars (frame/FitSinks.h); the nodes convert to the
  // writer's pixel format on the way.
  if (have.width != want.width || have.height != want.height) return CreateFitSink(have.width, have.height, writer);
  // Reached only when the sizes match and the pixel formats differ, so conversion alone is enough.
  LFormatConvertSink* node = new (std::nothrow) LFormatConvertSink(writer);
  if (!node) ReportAllocationFailure();
  return LFrameSinkRef(node);
}

LFrameSourcePtr ApplyResizeSettings(const LFrameSourcePtr& source, const LExportSettings& settings) {
  if (source->GetNullKind() == kFrameNullNoSource) return source;
  LFrameSourcePtr current = source;
  // A copy, not a reference, because current is replaced below while the wanted size must stay as
  // it is.
  LImageFormat want = current->format.image;
  if (settings.resize) {
    want.width = settings.width;
    want.height = settings.height;
    want.aspectNum = want.aspectDen = 1;
  }
  if (settings.changeFrameRate && settings.frameRate > 0.0)
    current = CreateFixedRateFrameSource(current, settings.frameRate, 0);
  if (!AspectKnown(current->format.image) || !AspectKnown(want)) return LFrameSourcePtr();
  current = MakeSquarePixelFrameSource(current, false);
  const LImageFormat& have = current->format.image;
  if (settings.resize && (have.width != want.width || have.height != want.height)) {
    // Types 1 and 2 place the picture in the new frame without scaling it; the others scale
    // straight to the requested width and height, with no fitting to the picture's shape.
    if (settings.resizeType == 1 || settings.resizeType == 2) {
      current = CreateCentredOnBlackFrameSource(current, want.width, want.height);
    } else {
      current = Resized(current, want.width, want.height, false);
    }
  }
  return current;
}

LFrameSinkRef ApplyResizeSettingsToSink(const LFrameSinkRef& writer, const LExportSettings& settings) {
  if (writer->IsNull()) return LFrameSinkRef::CreateNull(kFrameNullUnusable);
  LFrameSinkRef current = writer;
  // Unlike the source side, which ignores a rate of 0, this adds a node at 30 for it. Width and
  // height are not used here.
  if (settings.changeFrameRate) {
    LFrameSinkRef rated;
    CreateMaxFrameRateSink(&rated, SinkFrameRate(settings.frameRate), current);
    current = rated;
  }
  return current;
}
