/*
 * Passes frames through with a replaced pixel aspect, which the constructor settles once in the
 * node's format and ReadFrame then writes into each frame it reads; two helpers wrap a stream for
 * aspect or rotation.
 */
#include "frame/DisplayAspectNode.h"

#include <new>

#include "frame/DisplayAspect.h"
#include "frame/PixelFormat.h"
#include "frame/RotateCropFilter.h"

LDisplayAspectNode::LDisplayAspectNode(const LFrameSourcePtr& upstream, int32_t displayNum, int32_t displayDen,
                                       int32_t)
    : LFrameFilter(upstream) {
  if (displayNum <= 0 || displayDen <= 0) return;
  // A stream that already shows at that aspect keeps its own pixel aspect.
  LRational shown = format.image.GetDisplayAspectRatio();
  // The denominator test keeps a missing 0/0 ratio from passing as equal, since both products
  // would then be 0.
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

// The ratio is the upstream's own, so the constructor returns early and leaves the pixel aspect
// alone; the node's effect is to give frames the stream's aspect.
LFrameSourcePtr WrapDisplayAspect(const LFrameSourcePtr& upstream) {
  if (upstream->IsNull()) return upstream;
  LRational display = upstream->format.image.GetDisplayAspectRatio();
  return LFrameSourcePtr(new (std::nothrow)
                             LDisplayAspectNode(upstream, display.numerator, display.denominator, 0));
}

LFrameSourcePtr WrapRotation(const LFrameSourcePtr& upstream, int32_t degrees) {
  if (degrees == 0 || upstream->IsNull()) return upstream;
  // Angles are not wrapped, so -90 and 360 are refused too.
  if (degrees != 90 && degrees != 180 && degrees != 270) return LFrameSourcePtr();
  LFrameSourcePtr node = CreateRotateCropFrameSource(upstream, degrees);
  if (node->IsNull()) return LFrameSourcePtr();
  return node;
}
