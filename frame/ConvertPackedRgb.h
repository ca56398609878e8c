// The conversion-table entries between packed RGB formats (BGRA32, BGR24,
// RGB565, ARGB1555, RGB555, RGBA32, RGB24, BGRX32): one row converter each,
// run over every row by ConvertByRows after the SIMD swizzle fast path.
#pragma once

#include "frame/PixelConversionTable.h"

// The shared shape: equal sizes, both codes 0..9, LImageBuffer::TrySwizzleRows,
// then the row converter over every row. False, writing nothing, on a
// refusal, and when either buffer's rows cannot be walked.
bool ConvertByRows(LImageBuffer& destination, const LImageBuffer& source, RowConverter row);

// The entry for source S and destination D. Each refuses codes other than
// its own pair, so a direct caller cannot make it walk rows of another pixel
// size; the entries that serve several cells accept those pairs too (the
// ARGB1555 source entries also take RGB555 sources, the ARGB1555 / RGB555
// copy serves both directions).
template <LPixelFormat S, LPixelFormat D>
bool ConvertPackedRgb(LImageBuffer& destination, const LImageBuffer& source);

// BGR24 -> BGRA32 and RGB24 -> RGBA32: the three bytes in their order, then 255.
bool ConvertBgr24ToBgra32(LImageBuffer& destination, const LImageBuffer& source);

// BGRA32 -> RGB565 row: top five bits of red and blue, six of green; alpha dropped.
void Bgra32ToRgb565Row(uint8_t* destination, const uint8_t* source, size_t width);
