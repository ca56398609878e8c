/*
 * Builds chains of sink nodes that turn pushed frames into the size and pixel format a downstream
 * takes. The factories work from the downstream outwards: a conversion node goes directly in front
 * of it when its format asks for one, then the centring or scaling node in front of that. Frames
 * travel the other way, so a fitted frame is scaled, centred, converted if needed and then
 * written. Each node reads the size and format to produce from its downstream's format.image,
 * which is why the inner node must exist before the outer one is built.
 */
#include "frame/FitSinks.h"

#include <algorithm>
#include <new>

#include "base/media/PixelSizes.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"

namespace {

// Layout of a node's own format after a change of pixel format or size:
// plane layout, and for packed formats the row bytes rounded to 4.
void Relayout(LImageFormat& f) {
  f.ComputePlaneLayout();
  // The width is widened to 64 bits before the multiplication so that the product cannot overflow.
  // A 24-bit row 5 pixels wide has 15 bytes and becomes 16.
  if (!IsPlanarPixelFormat(f.format)) f.rowBytes0 = (uint64_t(f.width) * BitsPerPixel(f.format) / 8 + 3) & ~uint64_t{3};
}

bool NeedsConversionForScale(int32_t format) {
  return format == kPixelYuy2 || format == kPixelI420Full || format == kPixelNv12 || format == kPixelIndexed4 ||
         format == kPixelIndexed8;
}

// Unlike the scaling list this one leaves out full-range I420, since LCenterSink has a branch that
// crops I420 planes without converting them.
bool NeedsConversionForCentre(int32_t format) {
  return format == kPixelYuy2 || format == kPixelNv12 || format == kPixelIndexed4 || format == kPixelIndexed8;
}

// The downstream behind a conversion node when its format asks for one;
// a null handle of kind 2 when that node turns out null.
bool WithConversion(LFrameSinkRef& target, const LFrameSinkRef& downstream, bool needed) {
  target = downstream;
  if (!needed) return true;
  auto* node = new (std::nothrow) LFormatConvertSink(downstream);
  if (!node) return false;
  // The node was built from downstream, so target can now let go of its own reference and hold the
  // node instead.
  target.Attach(node);
  return !target->IsNull();
}

}  // namespace

LFormatConvertSink::LFormatConvertSink(const LFrameSinkRef& downstream) : LFrameSinkFilter(downstream) {
  format.image.format = kPixelBgra32;
  // The row bytes depend on the bits per pixel, so the layout must follow the change of format.
  Relayout(format.image);
}

bool LFormatConvertSink::PutFrame(const LVideoFrame& frame) {
  const LImageFormat& want = downstream->format.image;
  if (frame.buffer.format == want.format) return PutDownstream(frame);
  converted_.buffer.Allocate(want);
  converted_.time = frame.time;
  converted_.flags = frame.flags;
  if (!converted_.buffer.IsValid()) {
    // A failed allocation marks the whole node null, while a failed conversion below only fails
    // this one frame.
    nullKind = kFrameNullEncoder;
    return false;
  }
  if (!converted_.buffer.ConvertFrom(frame.buffer)) return false;
  return PutDownstream(converted_);
}

LCenterSink::LCenterSink(int32_t width, int32_t height, const LFrameSinkRef& downstream)
    : LFrameSinkFilter(downstream) {
  const int32_t W = downstream->format.image.width, H = downstream->format.image.height;
  // The rectangle is in the incoming frame's coordinates and always has the downstream's size. A
  // width of 1920 into 1280 gives left 320 and right 1600; 640 into 1280 gives left -320 and right
  // 960, and the parts outside the frame become the bars.
  rect.left = width / 2 - W / 2;
  rect.top = height / 2 - H / 2;
  rect.right = rect.left + W;
  rect.bottom = rect.top + H;
  format.image.width = width;
  format.image.height = height;
  Relayout(format.image);
}

bool LCenterSink::PutFrame(const LVideoFrame& frame) {
  out_.buffer.Allocate(downstream->format.image);
  out_.time = frame.time;
  out_.flags = frame.flags;
  if (!out_.buffer.IsValid()) return false;
  // Cleared before the crop, because a smaller frame does not cover the whole output.
  out_.buffer.Clear();
  const int32_t f = frame.buffer.format;
  if (IsI420PixelFormat(f)) {
    LSilentProgressSink silent;
    if (f == out_.buffer.format) rect.RotateCropYuvImage(silent, out_.buffer, frame.buffer);
  } else {
    out_.buffer.RotateCropFrom(frame.buffer, rect);
  }
  return PutDownstream(out_);
}

LScaleSink::LScaleSink(int32_t width, int32_t height, const LFrameSinkRef& downstream) : LFrameSinkFilter(downstream) {
  format.image.width = width;
  format.image.height = height;
  Relayout(format.image);
}

bool LScaleSink::PutFrame(const LVideoFrame& frame) {
  const LImageFormat& want = downstream->format.image;
  if (frame.buffer.width == want.width && frame.buffer.height == want.height && frame.buffer.format == want.format)
    return PutDownstream(frame);
  LImageBuffer scaled;
  frame.buffer.ScaleTo(scaled, want.width, want.height, false, 1);
  if (!scaled.IsValid()) return false;
  out_.time = frame.time;
  out_.flags = frame.flags;
  // The scaler may deliver another format than the one wanted. When they agree the pixels are
  // moved over, otherwise a second buffer is allocated and converted into.
  if (scaled.format == want.format) {
    out_.buffer.MoveFrom(scaled);
  } else {
    out_.buffer.Allocate(want);
    if (!out_.buffer.IsValid() || !out_.buffer.ConvertFrom(scaled)) return false;
  }
  return PutDownstream(out_);
}

// There is no shortcut for equal sizes here; LScaleSink itself passes on frames that already
// match. The converter comes first so that LScaleSink sees BGRA32 as the wanted format.
LFrameSinkRef CreateScaledSink(int32_t width, int32_t height, const LFrameSinkRef& downstream) {
  if (downstream->IsNull()) return LFrameSinkRef::CreateNull(kFrameNullUnusable);
  LFrameSinkRef target;
  if (!WithConversion(target, downstream, NeedsConversionForScale(downstream->format.image.format)))
    return LFrameSinkRef::CreateNull(kFrameNullUnusable);
  LFrameSinkRef out;
  out.Attach(new (std::nothrow) LScaleSink(width, height, target));
  return out;
}

LFrameSinkRef CreateCenterSink(int32_t width, int32_t height, const LFrameSinkRef& downstream) {
  if (downstream->IsNull()) return LFrameSinkRef::CreateNull(kFrameNullUnusable);
  const LImageFormat& f = downstream->format.image;
  if (f.width == width && f.height == height) return downstream;
  LFrameSinkRef target;
  if (!WithConversion(target, downstream, NeedsConversionForCentre(f.format)))
    return LFrameSinkRef::CreateNull(kFrameNullUnusable);
  LFrameSinkRef out;
  out.Attach(new (std::nothrow) LCenterSink(width, height, target));
  return out;
}

void FitSinkSize(int32_t width, int32_t height, int32_t targetWidth, int32_t targetHeight, int32_t* fittedWidth,
                 int32_t* fittedHeight) {
  if (width == 0 || height == 0 || targetWidth == 0 || targetHeight == 0) {
    *fittedWidth = *fittedHeight = 0;
    return;
  }
  const double r = double(width) / height;
  // The side that limits the picture takes the target's full length. For 640x480 into 1280x720,
  // 1.78 is above 1.33, so the height is 720 and the width 960; 1920x1080 into 640x640 gives
  // 640x360. The lower bound of 1 keeps very thin shapes from rounding to nothing.
  if (double(targetWidth) / targetHeight > r) {
    *fittedWidth = std::max(1, int32_t(targetHeight * r + 0.5));
    *fittedHeight = targetHeight;
  } else {
    *fittedWidth = targetWidth;
    *fittedHeight = std::max(1, int32_t(targetWidth / r + 0.5));
  }
}

LFrameSinkRef CreateFitSink(int32_t width, int32_t height, const LFrameSinkRef& downstream) {
  const LImageFormat& f = downstream->format.image;
  if (f.width == width && f.height == height) return downstream;
  int32_t w = 0, h = 0;
  FitSinkSize(width, height, f.width, f.height, &w, &h);
  // With 640x480 into 1280x720 the centring node takes 960x720 and adds 160 columns on each side.
  // When the shapes agree it is the downstream itself, and only the scaler is added.
  LFrameSinkRef centre = CreateCenterSink(w, h, downstream);
  return CreateScaledSink(width, height, centre);
}

LFrameSinkRef CreateSquarePixelSink(const LVideoFormat& sourceFormat, const LFrameSinkRef& downstream) {
  if (downstream->IsNull()) return LFrameSinkRef::CreateNull(kFrameNullUnusable);
  if (sourceFormat.image.aspectNum == sourceFormat.image.aspectDen) return downstream;
  LFrameSinkRef out = downstream;
  const LRational display = sourceFormat.image.GetDisplayAspectRatio();
  const int32_t W = downstream->format.image.width, H = downstream->format.image.height;
  if (display.numerator != 0 && display.denominator != 0) {
    // The width that shows the display shape with square pixels at the downstream's height: 480
    // lines at 4:3 give 640, so a downstream 720 wide gets a scaler from 640 to 720.
    const int64_t w = std::max<int64_t>(0, int64_t(H) * display.numerator / display.denominator);
    if (w != W) out = CreateScaledSink(int32_t(w), H, downstream);
  }
  // Without a scaler, out still refers to the downstream, so the aspect is then set on the
  // downstream's own format.
  out->format.image.aspectNum = 1;
  out->format.image.aspectDen = 1;
  return out;
}
