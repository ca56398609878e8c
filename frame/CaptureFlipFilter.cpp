/*
 * Reads a frame from upstream and flips it in its own buffer, so time and flags stay as upstream
 * set them.
 */
#include "frame/CaptureFlipFilter.h"

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageFlip.h"

LCaptureFlipFilter::LCaptureFlipFilter(const LFrameSourcePtr& upstream, bool mirror, bool flip)
    : LFrameFilter(upstream), mirror(mirror), flip(flip) {}

bool LCaptureFlipFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  // A cancel that arrives during a successful read also ends here, with the frame left unflipped.
  if (!upstream->ReadFrame(sink, frame, waitMs) || sink.IsCancelled()) return false;
  LImageFlip flipper;
  flipper.mode = (mirror ? kFlipMirror : 0) | (flip ? kFlipVertical : 0);
  return flipper.ApplyInPlace(frame.buffer) == 0;
}

LFrameSourcePtr MakeCaptureFlipFilter(const LFrameSourcePtr& upstream, bool mirror, bool flip) {
  // With nothing to flip, no filter joins the chain.
  if (!mirror && !flip) return upstream;
  return LFrameSourcePtr(CheckedNew<LCaptureFlipFilter>(upstream, mirror, flip));
}
