// SIMD row routines for the byte-reordering pairs among BGRA32, BGR24,
// RGBA32 and RGB24, chosen by the processor's flags; they give the bytes of
// the plain row converters (frame/PackedRgbPixels.h).
#pragma once

#include "frame/PixelConversionTable.h"

// The routine for (destination, source), or null. Only codes 0, 1, 5 and 6
// take part, never an equal pair. With SSSE3: red and blue swapped between
// the two orders, 4-byte to 3-byte (fourth byte dropped) and 3-byte to
// 4-byte (alpha 255 appended), swapping when the orders differ. Without
// SSSE3 only the 4-byte swap, over SSE2.
RowConverter FindSwizzleRowConverter(LPixelFormat destination, LPixelFormat source);
