// The block movers of quarter turns: transposes that turn a block of 1- to
// 4-byte pixels by 90 or 270 degrees, and row reversal for 180 degrees.
// SSE2 tiles (SSSE3 for reversal) where the processor flags allow, with
// plain loops that write the same bytes.
#pragma once

#include <cstdint>

// The source pixel of destination row r, column c (r < rows, c < columns):
// turn90 reads source + r x bpp - c x sourceStride (walking up the source
// for each destination row), turn270 reads source - r x bpp + c x
// sourceStride. bpp is 1, 2, 3 or 4; the two blocks must not overlap.
void TransposeTurn90(uint8_t* destination, int64_t destinationStride, const uint8_t* source, int64_t sourceStride,
                     int64_t rows, int64_t columns, int bpp);
void TransposeTurn270(uint8_t* destination, int64_t destinationStride, const uint8_t* source, int64_t sourceStride,
                      int64_t rows, int64_t columns, int bpp);

// destination pixel i = source pixel count - 1 - i.
void ReversePixels(uint8_t* destination, const uint8_t* source, int64_t count, int bpp);

// count pixels of bpp bytes, each a copy of pattern.
void FillPixels(uint8_t* destination, int64_t count, int bpp, const uint8_t pattern[4]);

// The quarter-turn kernels by the names rotate-and-crop callers use:
// destination pixel (row i, column j) is the pixel at start + bpp x i -
// sourceStride x j (clockwise: start at the region's bottom-left pixel) or
// start - bpp x i + sourceStride x j (counter-clockwise: start at its
// top-right pixel). Nothing for a bpp outside 1..4 or a null pointer.
void TurnRowsClockwise(int32_t sourceStride, int32_t destinationStride, uint8_t* destination, int32_t rows,
                       int32_t columns, const uint8_t* start, int32_t bpp);
void TurnRowsCounterClockwise(int32_t sourceStride, int32_t destinationStride, uint8_t* destination, int32_t rows,
                              int32_t columns, const uint8_t* start, int32_t bpp);
