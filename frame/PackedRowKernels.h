// Blends of two 16-bit pixels by an 8-bit weight, and the row kernels of
// the packed-image scaler: enlarging a row (a run of destination pixels
// blended between two source pixels), reducing one, and blending two rows.
// A weight table entry k is the 8-bit step for a run of k - 1 pixels
// (256 / k in use); the caller owns the table. No allocation.
#pragma once

#include <cstdint>

// Each channel widened to 8 bits, blended as x x 256 + (y - x) x w and
// narrowed by the top bits of that 16-bit value: w 0 keeps p, 255 is
// almost q. RGB555 always sets the top bit; ARGB1555 sets it when the
// blended alpha (255 or 0 a pixel) reaches 128.
uint16_t BlendRgb565(uint16_t p, uint16_t q, uint8_t w);
uint16_t BlendRgb555(uint16_t p, uint16_t q, uint8_t w);
uint16_t BlendArgb1555(uint16_t p, uint16_t q, uint8_t w);

// m + 1 destination pixels from n + 1 source pixels; the reducing kernel
// runs when m < n. 32: all four bytes (BGRA32 and RGBA32 alike).
void EnlargeRow32(uint8_t* destination, const uint8_t* source, uint32_t m, uint32_t n, const uint8_t* weights);
void EnlargeRow24(uint8_t* destination, const uint8_t* source, uint32_t m, uint32_t n, const uint8_t* weights);
void EnlargeRowRgb565(uint16_t* destination, const uint16_t* source, uint32_t m, uint32_t n, const uint8_t* weights);
void EnlargeRowArgb1555(uint16_t* destination, const uint16_t* source, uint32_t m, uint32_t n,
                        const uint8_t* weights);
void ReduceRow32(uint8_t* destination, const uint8_t* source, uint32_t m, uint32_t n, const uint8_t* weights);
void ReduceRow24(uint8_t* destination, const uint8_t* source, uint32_t m, uint32_t n, const uint8_t* weights);
void ReduceRowRgb565(uint16_t* destination, const uint16_t* source, uint32_t m, uint32_t n, const uint8_t* weights);
void ReduceRowRgb555(uint16_t* destination, const uint16_t* source, uint32_t m, uint32_t n, const uint8_t* weights);

// destination pixel i = the blend of a[i] and b[i] by w, count pixels.
void BlendRows32(uint8_t* destination, const uint8_t* a, const uint8_t* b, uint8_t w, uint64_t count);
void BlendRows24(uint8_t* destination, const uint8_t* a, const uint8_t* b, uint8_t w, uint64_t count);
void BlendRowsRgb565(uint16_t* destination, const uint16_t* a, const uint16_t* b, uint8_t w, uint64_t count);
void BlendRowsArgb1555(uint16_t* destination, const uint16_t* a, const uint16_t* b, uint8_t w, uint64_t count);
