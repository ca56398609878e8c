// Whole-image pixel loops by layout: copies that make every pixel opaque,
// and greying BGRA32 in place. All walk the row
// spans of plane 0 (frame/ImageRowSpan.h), so source and destination may
// have different strides. Results: 0 done, 1 cancelled, 2 invalid input.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

// The source must be valid and of the destination's size; a destination
// without memory is allocated in its own format first. Each kernel serves
// one layout on both sides: BGRA32 and RGBA32 set byte 3 to 255, BGR24 and
// RGB565 copy, ARGB1555 and RGB555 copy the low 15 bits and set bit 15.
int32_t CopyOpaqueBgra32(LImageBuffer& destination, const LImageBuffer& source);
int32_t CopyOpaqueRgba32(LImageBuffer& destination, const LImageBuffer& source);
int32_t CopyOpaqueBgr24(LImageBuffer& destination, const LImageBuffer& source);
int32_t CopyOpaqueRgb565(LImageBuffer& destination, const LImageBuffer& source);
int32_t CopyOpaqueRgb1555(LImageBuffer& destination, const LImageBuffer& source);

// BGRA32 in place: B, G, R become (25 B + 155 G + 76 R) >> 8, alpha kept.
int32_t ConvertToGreyBgra32(LImageBuffer& image);
// The same, testing the sink before the first row and then every 50 ms,
// reporting progress each tenth of the height.
int32_t ConvertToGreyBgra32WithProgress(LImageBuffer& image, LProgressSink& sink);
