/*
 * Repacks stereoscopic frames from one layout to another. The constructor works out the frame size
 * to announce, and ReadFrame then splits, joins or picks an eye, and scales whatever does not
 * match that size. The factory falls back to the upstream source when the node cannot be used.
 */
#include "render/StereoFrameNode.h"

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageScaling.h"
#include "image/layout/StereoFrames.h"

namespace {

// The size one eye's image has for an input layout.
void EyeSize(int32_t input, int32_t w, int32_t h, int32_t* ew, int32_t* eh) {
  *ew = (input == 2 || input == 3) ? w / 2 : w;
  *eh = (input == 4 || input == 5) ? h / 2 : h;
}

// The reverse of EyeSize. A 1920x1080 clip in layout 2 has eyes of 960x1080, and output layout 4
// stacks them to 960x2160.
void JoinedSize(int32_t output, int32_t ew, int32_t eh, int32_t* w, int32_t* h) {
  *w = (output == 2 || output == 3) ? ew * 2 : ew;
  *h = (output == 4 || output == 5) ? eh * 2 : eh;
}

}  // namespace

LStereoFrameNode::LStereoFrameNode(const LFrameSourcePtr& upstream, int32_t input, int32_t output, bool stretch)
    : LFrameFilter(upstream), input_(input), output_(output), stretch_(stretch) {
  if (input < 0 || input > 7 || output < 0 || output > 7) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  // With stretch the announced size stays the clip's own, which leaves the fitting to the scaling
  // step in ReadFrame.
  if (!stretch) {
    int32_t ew, eh, w, h;
    EyeSize(input, format.image.width, format.image.height, &ew, &eh);
    JoinedSize(output, ew, eh, &w, &h);
    format.image.Set(format.image.format, w, h);
  }
}

bool LStereoFrameNode::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (nullKind != kFrameNullNone || !ReadUpstreamFrame(sink, source_, waitMs)) return false;
  if (!source_.buffer.EnsureCpuMemory()) return false;
  LStereoSettings settings;
  settings.input = input_;
  settings.output = output_;
  LImageBuffer left, right, joined;
  if (!SplitStereoFrame(settings, source_.buffer, left, right)) return false;
  LImageBuffer* result = &joined;
  // Flat outputs point straight at one split image and skip the join.
  if (output_ == 0) result = &right;
  else if (output_ == 1) result = &left;
  else if (!JoinStereoFrame(settings, joined, left, right)) return false;
  frame.buffer.Reset();
  // The real image is compared with the announced size, so a frame whose size differs from the
  // clip's format is also scaled to fit.
  if (result->width != format.image.width || result->height != format.image.height) {
    frame.buffer.Allocate(LImageFormat(result->format, format.image.width, format.image.height));
    if (!frame.buffer.IsValid() || !ScaleImageToSize(frame.buffer, *result)) return false;
  } else {
    frame.buffer.MoveFrom(*result);
  }
  frame.time = source_.time;
  frame.flags = source_.flags;
  return true;
}

LFrameSourcePtr CreateStereoFrameNode(const LFrameSourcePtr& upstream, int32_t input, int32_t output, bool stretch) {
  if (upstream->IsNull()) return upstream;
  LFrameSourcePtr node(CheckedNew<LStereoFrameNode>(upstream, input, output, stretch));
  return node->IsNull() ? upstream : node;
}
