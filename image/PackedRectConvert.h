// Rectangle copies between buffers of different packed RGB formats (BGRA32,
// BGR24, RGB565, ARGB1555, RGB555, RGBA32, RGB24, BGRX32, RGBX32): one
// inlined routine per format pair, with a cancel test about every 0.1 s of
// work, the rate measured on the first row.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;
struct LPixelCursor;

// Left, top, right, bottom; right and bottom exclusive.
struct LImageRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Converts the source rectangle into the destination rectangle (already
// clipped to equal sizes); the source format picks the entry. 0 done, 1
// cancelled (converted rows stay), 2 invalid buffers, a rectangle outside its
// buffer or a format outside the nine.
int ConvertImageRect(LProgressSink& sink, LImageBuffer& destination, LImageBuffer& source,
                     const LImageRect& destinationRect, const LImageRect& sourceRect);

// The rows of a run between two cursors of the given formats; 2 when a
// cursor is empty or a format has no routine.
int ConvertPixelRows(LProgressSink& sink, LPixelCursor& destination, int32_t destinationFormat,
                     LPixelCursor& source, int32_t sourceFormat, int32_t width, int32_t height);
