// Rectangle operations on BGRA32 pictures for the software transitions:
// clipped copies and source-over blends at an offset, a left-right mirror
// and a bilinear resampling of a rectangle.
#pragma once

#include <cstdint>

struct LImageBuffer;

// True for pixel format 0 (BGRA32) only.
bool IsBgra32Format(int32_t format);

// Copies all of source into destination with its top-left corner at (x, y),
// clipped to the destination; both BGRA32. False when they are not.
bool CopyImageRect(LImageBuffer& destination, const LImageBuffer& source, int64_t x, int64_t y);
// The same with source-over blending by the source's 8-bit alpha.
bool BlendImageRectOver(LImageBuffer& destination, const LImageBuffer& source, int64_t x, int64_t y);
// Mirrors a BGRA32 picture left to right in place.
bool MirrorImageHorizontally(LImageBuffer& image);
// Resamples the rectangle (left, top, right, bottom) of source, in pixels,
// bilinearly onto the whole of destination (already allocated, BGRA32).
bool ScaleImageRect(LImageBuffer& destination, const LImageBuffer& source, double left, double top, double right,
                    double bottom);
