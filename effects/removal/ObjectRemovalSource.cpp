/*
 * Builds the frame source that hides the masked objects. Mode 1 scans the clip for a background
 * and overlays it on the upstream frames; any other mode inpaints the mask's tiles without a scan.
 */
#include "effects/removal/ObjectRemovalSource.h"

#include "base/containers/CheckedAlloc.h"
#include "effects/removal/InpaintTileFilter.h"
#include "effects/removal/MotionRemoval.h"

LFrameSourcePtr BuildObjectRemovalSource(LProgressSink& sink, const LFrameSourcePtr& upstream,
                                         const LImageBuffer& mask, int32_t mode) {
  if (mode != kObjectRemovalMotionMode) return LFrameSourcePtr(CheckedNew<LInpaintTileFilter>(upstream, mask));
  LImageBuffer background;
  LMotionRemovalJob job{upstream, &mask, &background};
  if (BuildMotionRemovalBackground(sink, job) != 0) return LFrameSourcePtr();
  return LFrameSourcePtr(CheckedNew<LImageOverlayFilter>(upstream, background));
}
