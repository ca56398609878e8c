// Source-side fitting factories: the fill-fit source (a picture of another
// shape brought to a size over a blurred, enlarged copy of itself) and the
// square-pixel source (non-square pixels widened or made taller so that
// they become square).
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"

// The upstream itself when it already has width x height; else the blur
// fill node of that size, its background blurred by blurPercent of the
// smaller side. The foreground is fitted inside rather than drawn at its own
// size, so a larger picture is never cut.
LFrameSourcePtr CreateFillFitFrameSource(const LFrameSourcePtr& upstream, int32_t width, int32_t height,
                                         double blurPercent);

// The display aspect pair (in, out) is taken from the upstream's format
// when either member is 0 and written back. The picture is widened to
// a x H / b when that is wider, else made taller to b x W / a; both sides
// rounded up to even numbers. The result's pixel aspect is 1:1. The shared
// null source for a null upstream or an unknown shape.
LFrameSourcePtr CreateSquarePixelFrameSource(const LFrameSourcePtr& upstream, int32_t* aspectIn, int32_t* aspectOut,
                                             bool highQuality);
