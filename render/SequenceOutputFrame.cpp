/*
 * Brings a rendered picture to a stated size and pixel format by way of a canvas.
 * ConformSequenceFrame first tests whether the frame can pass as it is. Otherwise the picture
 * moves to scratch, the frame is prepared as a new canvas, and the picture is placed or drawn onto
 * it. A format the layer routines cannot draw onto goes through BGRA32 and one last conversion.
 */
#include "render/SequenceOutputFrame.h"

#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "render/CenterCropSource.h"
#include "render/LayerDrawing.h"

namespace {

// Whether a BGRA32 picture has a pixel that is not fully opaque.
bool HasTransparentPixel(LImageBuffer& picture) {
  // Pixels that cannot be read count as transparent, so the caller composites instead of passing
  // the frame through.
  if (!picture.EnsureCpuMemory()) return true;
  const uint8_t* bits = picture.GetBits();
  for (int32_t y = 0; y < picture.height; ++y) {
    // The offset of 3 points row at the alpha byte of the first pixel; 4 * x then steps from alpha
    // to alpha.
    const uint8_t* row = bits + static_cast<uint64_t>(y) * picture.stride0 + 3;
    for (int32_t x = 0; x < picture.width; ++x)
      if (row[4 * x] != 255) return true;
  }
  return false;
}

// The formats the layer routines draw onto.
bool CanDrawOnto(int32_t format) {
  return format == kPixelBgra32 || format == kPixelBgrx32 || format == kPixelBgr24 || format == kPixelI420;
}

}  // namespace

bool ConformSequenceFrame(LVideoFrame& frame, const LImageFormat& format, bool keepAlpha, LVideoFrame& scratch) {
  if (!frame.IsValid()) return false;
  keepAlpha = keepAlpha && PixelFormatHasAlpha(format.format);
  const LImageBuffer& in = frame.buffer;
  const bool lazy = in.IsLazy();
  const bool sameShape = in.format == format.format && in.width == format.width && in.height == format.height;
  // A lazy picture of the right shape passes only with keepAlpha; without it, it goes on to become
  // opaque black.
  if (sameShape && (keepAlpha || (!lazy && !PixelFormatHasAlpha(in.format)))) return true;
  if (sameShape && !lazy && in.format == kPixelBgra32 && !HasTransparentPixel(frame.buffer)) return true;

  // The picture must leave frame before Prepare turns frame into the canvas; time and flags are
  // then taken back from scratch.
  scratch.MoveFrom(frame);
  LImageFormat out(format.format, format.width, format.height);
  out.aspectNum = format.aspectNum;
  out.aspectDen = format.aspectDen;
  const bool drawable = CanDrawOnto(format.format);
  LImageFormat canvas = out;
  if (!drawable) canvas.Set(kPixelBgra32, format.width, format.height);
  frame.Prepare(canvas, scratch.time, true);
  frame.flags = scratch.flags;
  if (!frame.IsValid() || !frame.buffer.EnsureCpuMemory()) return false;
  if (keepAlpha && !scratch.buffer.IsLazy()) {
    // Alpha kept: the picture placed as it is on a transparent canvas.
    LImageBuffer converted;
    const LImageBuffer* from = &scratch.buffer;
    if (from->format != canvas.format) {
      converted.Allocate(LImageFormat(canvas.format, from->width, from->height));
      if (!converted.ConvertFrom(*from)) return false;
      from = &converted;
    }
    if (!PlaceCentred(*from, frame.buffer)) return false;
  } else if (keepAlpha) {
    // A lazy picture is not drawn: it becomes a cleared canvas here, or plain black in the branch
    // below.
    frame.buffer.Clear();
  } else {
    if (frame.buffer.FillOpaqueBlack() != 0) return false;
    if (!scratch.buffer.IsLazy() && !DrawLayer(frame.buffer, scratch.buffer)) return false;
  }
  if (drawable) return true;
  LVideoFrame converted;
  converted.Prepare(out, frame.time, true);
  converted.flags = frame.flags;
  if (!converted.IsValid() || !converted.buffer.ConvertFrom(frame.buffer)) return false;
  frame.MoveFrom(converted);
  return true;
}
