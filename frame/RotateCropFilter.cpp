/*
 * Turns and crops frames pulled from an upstream source, and flattens alpha onto black.
 * LRotateCropFilter normalises its angle and rectangle once, then for each frame converts the
 * input if its format cannot be turned, refreshes the output description and hands the pixels to
 * the planar or packed turn. The packed and planar settings must hold the same rectangle.
 * LAlphaFlattenFilter instead works directly in the caller's frame.
 */
#include "frame/RotateCropFilter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/media/PixelSizes.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageRowSpan.h"
#include "frame/PixelFormat.h"

namespace {

bool TurnsDirectly(int32_t format) {
  return format == kPixelBgra32 || format == kPixelBgr24 || format == kPixelRgb565 || format == kPixelArgb1555 ||
         format == kPixelRgba32 || IsPlanarPixelFormat(format);
}

// Gives back the same format when no conversion is needed; ReadFrame compares the two to decide.
int32_t TurnFormatOf(int32_t format) {
  if (TurnsDirectly(format)) return format;
  return format == kPixelYuy2 ? kPixelI420 : kPixelBgra32;
}

}  // namespace

int32_t FlattenAlphaOntoBlack(LImageBuffer& image) {
  if (!image.store || image.format == kPixelNone || image.width <= 0 || image.height <= 0) return 2;
  if (!PixelFormatHasAlpha(image.format)) return 0;
  if (image.format == kPixelOpaque32) return 2;
  LImageRowSpan span;
  GetImageRowSpanForWrite(span, image, 0);
  // An invalid span before the first row is a failure, whereas inside the loop it marks the end of
  // the rows.
  if (!span.IsValid()) return 2;
  for (; span.IsValid(); span.Next()) {
    uint8_t* p = span.current;
    if (image.format == kPixelArgb1555) {
      for (int32_t x = 0; x < image.width; ++x, p += 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        // Bit 15 is the alpha bit; pixels that have it set are left as they are.
        if (!(v & 0x8000)) v = 0x8000;
        std::memcpy(p, &v, 2);
      }
      continue;
    }
    for (int32_t x = 0; x < image.width; ++x, p += 4) {
      const uint32_t a = p[3];
      if (a == 255) continue;
      // Integer form of p x a / 255. The added 257 matters at the top: 255 x 254 gives 254, but
      // would give 253 without it.
      for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * a * 257 + 257) >> 16);
      p[3] = 255;
    }
  }
  return 0;
}

LRotateCropFilter::LRotateCropFilter(const LFrameSourcePtr& upstream, int32_t angle, int32_t x0, int32_t y0,
                                     int32_t x1, int32_t y1)
    : LFrameFilter(upstream) {
  angle %= 360;
  // The remainder keeps the sign of the dividend, so -450 arrives here as -90 and becomes 270.
  if (angle < 0) angle += 360;
  packed.angle = angle;
  packed.left = std::min(x0, x1);
  packed.right = std::max(x0, x1);
  packed.top = std::min(y0, y1);
  packed.bottom = std::max(y0, y1);
  planar = packed;
  if (angle % 90 != 0) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  format.image.format = TurnFormatOf(format.image.format);
  // If upstream does not know its size yet, the rectangle stays zero and ReadFrame fills it from a
  // frame.
  if (format.image.width > 0 && format.image.height > 0) SetDefaultRect(format.image.width, format.image.height);
  Describe();
}

void LRotateCropFilter::SetDefaultRect(int32_t width, int32_t height) {
  // Once filled, the rectangle stays fixed, so later frames of another size do not change it.
  if (packed.left != 0 || packed.top != 0 || packed.right != 0 || packed.bottom != 0) return;
  // A quarter turn swaps the sides: 640 x 480 at 90 degrees gives right 480 and bottom 640.
  const bool upright = packed.angle % 180 == 0;
  packed.right = upright ? width : height;
  packed.bottom = upright ? height : width;
  planar.left = packed.left, planar.top = packed.top, planar.right = packed.right, planar.bottom = packed.bottom;
}

void LRotateCropFilter::Describe() {
  LImageFormat& f = format.image;
  if (f.aspectNum != f.aspectDen) f.aspectNum = f.aspectDen = 1;
  f.width = packed.right - packed.left;
  f.height = packed.bottom - packed.top;
  f.planeTable = 0;
  f.ComputePlaneLayout();
  // Packed rows are rounded up to 4 bytes: 5 BGR24 pixels take 15 bytes, stored as 16. This
  // follows ComputePlaneLayout so that this value stands.
  if (!IsPlanarPixelFormat(f.format)) f.rowBytes0 = (uint64_t(f.width) * BitsPerPixel(f.format) / 8 + 3) & ~uint64_t{3};
}

bool LRotateCropFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (nullKind != kFrameNullNone) return false;
  if (!ReadUpstreamFrame(sink, input_, waitMs)) return false;
  const LImageBuffer* source = &input_.buffer;
  const int32_t turnFormat = TurnFormatOf(source->format);
  if (turnFormat != source->format) {
    if (!converted_.Create(source->width, source->height, turnFormat) || !converted_.ConvertFrom(*source)) {
      BecomeNull(kFrameNullConversion);
      return false;
    }
    source = &converted_;
  }
  // Upstream may deliver another format than it announced, so the description follows the actual
  // frame before Describe lays it out.
  if (source->format != format.image.format) format.image.format = source->format;
  SetDefaultRect(source->width, source->height);
  Describe();
  frame.buffer.Reset();
  frame.buffer.SetFormat(format.image);
  frame.time = input_.time;
  frame.flags = input_.flags;
  int32_t result;
  if (IsPlanarPixelFormat(source->format)) {
    result = planar.RotateCropYuvImage(sink, frame.buffer, *source);
  } else {
    result = RotateCropImage(frame.buffer, *source, packed.angle, BytesPerPixel(source->format), packed);
  }
  // Released only after the turn, since source may point at this buffer.
  input_.buffer.Reset();
  if (result == 0) return true;
  // A result of 1 fails this read alone; other non-zero results make the node null, and later
  // reads stop at the first test.
  if (result == 1) return false;
  BecomeNull(kFrameNullUnusable);
  return false;
}

LAlphaFlattenFilter::LAlphaFlattenFilter(const LFrameSourcePtr& upstream, bool skipFrames)
    : LFrameFilter(upstream), skip(skipFrames ? 1 : 0) {}

bool LAlphaFlattenFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  if (skip) return true;
  return FlattenAlphaOntoBlack(frame.buffer) == 0;
}

LFrameSourcePtr CreateRotateCropFrameSource(const LFrameSourcePtr& upstream, int32_t degrees) {
  // Dereferences upstream, so the pointer must hold a source.
  if (degrees % 360 == 0 || upstream->IsNull()) return upstream;
  LFrameSourcePtr node;
  node.Attach(new (std::nothrow) LRotateCropFilter(upstream, degrees, 0, 0, 0, 0));
  return node;
}
