/*
 * Reads into a scratch frame and lays the result over an opaque backdrop of the same size. The
 * backdrop is built on first use and again when the frame size changes; each blended output starts
 * as a copy of it, so the kept one is not drawn on. Frames without alpha that already match the
 * announced size are moved through without blending.
 */
#include "render/BackgroundFrameSource.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "render/LayerBlend.h"
#include "render/PixelFormatSource.h"

namespace {

bool BuildBackground(LImageBuffer& background, int32_t width, int32_t height, bool black) {
  background.Reset();
  background.Allocate(LImageFormat(kPixelBgra32, width, height));
  if (!background.IsValid() || !background.EnsureCpuMemory()) return false;
  if (black) return background.FillOpaqueBlack() == 0;
  int32_t g = CheckerboardSquare(width, height);
  uint8_t* bits = background.GetBits();
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bits + y * background.stride0);
    // For 1920 by 1080 the squares are 64 pixels, so x 70, y 10 lies in column 1, row 0 and gets
    // the darker grey; equal parity gets the lighter one.
    for (int32_t x = 0; x < width; ++x) row[x] = ((x / g) & 1) == ((y / g) & 1) ? 0xFFDCDCDCu : 0xFFAFAFAFu;
  }
  return true;
}

}  // namespace

// The lower bound of 2 keeps small images from giving 0, by which BuildBackground would divide.
int32_t CheckerboardSquare(int32_t width, int32_t height) { return std::max({width / 30, height / 30, 2}); }

LBackgroundFrameSource::LBackgroundFrameSource(const LFrameSourcePtr& upstream, bool blackFlag)
    : LFrameFilter(upstream), black(blackFlag) {}

bool LBackgroundFrameSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!upstream->ReadFrame(sink, scratch_, waitMs)) {
    if (upstream->IsNull()) {
      // When the upstream has become null, this source turns into the same kind of null; after
      // other failures it stays as it is.
      BecomeNull(upstream->GetNullKind());
      format.frameRate = kDefaultFrameRate;
    }
    return false;
  }
  if (!scratch_.IsValid()) return false;
  const LImageBuffer& in = scratch_.buffer;
  if (!PixelFormatHasAlpha(in.format) && in.width == format.image.width && in.height == format.image.height) {
    frame.MoveFrom(scratch_);
    return true;
  }
  if (!background.IsValid() || background.width != in.width || background.height != in.height) {
    if (!BuildBackground(background, in.width, in.height, black)) return false;
  }
  if (!frame.buffer.CopyFrom(background)) return false;
  if (in.format == kPixelBgra32) {
    if (!BlendBgraOverBgra(frame.buffer, in)) return false;
  } else {
    LImageBuffer bgra;
    if (!ConvertLayer(bgra, in, kPixelBgra32) || !BlendBgraOverBgra(frame.buffer, bgra)) return false;
  }
  frame.time = scratch_.time;
  frame.flags = scratch_.flags;
  return true;
}

LFrameSourcePtr CreateOpaqueFrameSource(const LFrameSourcePtr& source, bool black) {
  LFrameSourcePtr bgra = CreatePixelFormatSource(source, kPixelBgra32);
  return LFrameSourcePtr(CheckedNew<LBackgroundFrameSource>(bgra, black));
}
