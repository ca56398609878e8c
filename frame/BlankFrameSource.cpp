/*
 * Passes colour 0 with alpha 0 to LColorAlphaFrameSource, which does all the timing and delivery.
 */
#include "frame/BlankFrameSource.h"

namespace {

LColorAlpha Transparent() {
  LColorAlpha c;
  c.color = 0;
  c.alpha = 0;
  return c;
}

}  // namespace

LBlankFrameSource::LBlankFrameSource(const LVideoFormat& output, int64_t durationMs, bool singleFrame)
    : LColorAlphaFrameSource(output, Transparent(), durationMs, singleFrame) {}
