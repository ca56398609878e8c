// The clipped rectangle copy between two packed images: rows copied within
// one format, through the per-format rectangle conversions
// (PackedRectConvert.h) between two.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

// Copies the width x height rectangle at source (srcX, srcY) to destination
// (dstX, dstY), clipped to both images (frame/ImageBlend.h). 0 done (also
// when nothing overlaps), 1 cancelled, 2 for buffers that are not valid,
// formats above 9, the opaque 32-bit source format (7) or missing pixels.
int32_t CopyImageRect(LProgressSink& sink, const LImageBuffer& source, LImageBuffer& destination, int32_t dstX,
                      int32_t dstY, int32_t srcX, int32_t srcY, int32_t width, int32_t height);
int32_t CopyImageRect(const LImageBuffer& source, LImageBuffer& destination, int32_t dstX, int32_t dstY, int32_t srcX,
                      int32_t srcY, int32_t width, int32_t height);
