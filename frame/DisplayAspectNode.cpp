#include "frame/DisplayAspectNode.h"

#include <new>
#include <utility>

#include "base/media/PixelSizes.h"
#include "frame/DisplayAspect.h"
#include "frame/PixelFormat.h"
#include "frame/QuarterTurn.h"

LDisplayAspectNode::LDisplayAspectNode(const LFrameSourcePtr& upstream, int32_t displayNum, int32_t displayDen,
                                       int32_t)
    : LFrameFilter(upstream) {
  if (displayNum <= 0 || displayDen <= 0) return;
  // A stream that already shows at that aspect keeps its own pixel aspect.
  LRational shown = format.image.GetDisplayAspectRatio();
  if (int64_t(shown.numerator) * displayDen == int64_t(displayNum) * shown.denominator && shown.denominator > 0) return;
  format.image.SetPixelAspect(
      SampleAspectFromDisplayAspect({displayNum, displayDen}, format.image.width, format.image.height));
}

bool LDisplayAspectNode::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  frame.buffer.aspectNum = format.image.aspectNum;
  frame.buffer.aspectDen = format.image.aspectDen;
  return true;
}

LRotationNode::LRotationNode(const LFrameSourcePtr& upstream, int32_t degrees, int32_t, int32_t)
    : LFrameFilter(upstream), degrees_(degrees) {
  if (degrees != 90 && degrees != 180 && degrees != 270) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  if (degrees != 180) {
    std::swap(format.image.width, format.image.height);
    std::swap(format.image.aspectNum, format.image.aspectDen);
    format.image.UpdateLayout();
  }
}

bool LRotationNode::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (nullKind != kFrameNullNone) return false;
  if (!ReadUpstreamFrame(sink, input_, waitMs)) return false;
  if (!input_.buffer.EnsureCpuMemory()) return false;
  const LImageBuffer* source = &input_.buffer;
  int32_t pixel = source->format;
  bool yuv = IsI420PixelFormat(pixel) || pixel == kPixelNv12;
  int32_t bpp = BytesPerPixel(pixel);
  if (!yuv && bpp == 0) {
    // Formats the turn cannot take are turned as BGRA.
    if (!converted_.Create(source->width, source->height, kPixelBgra32) || !converted_.ConvertFrom(*source))
      return false;
    source = &converted_;
    pixel = kPixelBgra32;
    bpp = 4;
  }
  bool quarter = degrees_ != 180;
  int32_t w = quarter ? source->height : source->width;
  int32_t h = quarter ? source->width : source->height;
  LRotateCrop turn;
  turn.angle = degrees_;
  turn.right = w;
  turn.bottom = h;
  frame.buffer.Reset();
  LImageFormat out(pixel, w, h);
  out.aspectNum = quarter ? source->aspectDen : source->aspectNum;
  out.aspectDen = quarter ? source->aspectNum : source->aspectDen;
  if (IsI420PixelFormat(pixel) && source->format == kPixelI420Full) out.format = kPixelI420Full;
  frame.buffer.Allocate(out);
  if (!frame.buffer.IsValid()) return false;
  int result;
  if (yuv) {
    result = turn.RotateCropYuvImage(sink, frame.buffer, *source);
  } else {
    result = RotateCropImage(frame.buffer, *source, degrees_, bpp, turn);
  }
  if (result != 0) return false;
  frame.time = input_.time;
  frame.flags = input_.flags;
  return true;
}

LFrameSourcePtr WrapDisplayAspect(const LFrameSourcePtr& upstream) {
  if (upstream->IsNull()) return upstream;
  LRational display = upstream->format.image.GetDisplayAspectRatio();
  return LFrameSourcePtr(new (std::nothrow)
                             LDisplayAspectNode(upstream, display.numerator, display.denominator, 0));
}

LFrameSourcePtr WrapRotation(const LFrameSourcePtr& upstream, int32_t degrees) {
  if (degrees == 0 || upstream->IsNull()) return upstream;
  LFrameSourcePtr node(new (std::nothrow) LRotationNode(upstream, degrees, 0, 0));
  if (node->IsNull()) return LFrameSourcePtr();
  return node;
}
