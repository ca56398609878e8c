// Point sampling of a source rectangle into the destination's size: each
// destination pixel takes the source pixel under its centre. The fast path
// of crops-and-scales for thumbnails, previews and effects.
#pragma once

#include "base/threads/ProgressSink.h"

struct LImageBuffer;

// x, y: top-left in source pixels; w, h: size. Parts past the right or
// bottom edge are cut off.
struct LSourceRect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

// Source and destination of one pixel format (the destination already
// allocated at its size). Packed pixels of 4, 3 or 2 bytes. 0 done, 1
// cancelled before anything was written, 2 unsupported format, invalid
// buffers or a rectangle that is not finite or covers no source pixel.
int ResampleRectNearest(LImageBuffer& destination, const LImageBuffer& source, const LSourceRect& rect,
                        LProgressSink& progress);
