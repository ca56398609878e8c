// The fast integer scaler: 16.16 fixed-point positions, each output row
// blended from two source rows with an 8-bit fraction, then resampled
// across with a 7-bit fraction. 32-bit, 24-bit and I420 pictures have their
// own routines; other formats go through BGRA32.
#pragma once

#include <cstdint>

#include "frame/ImageFormat.h"

struct LImageBuffer;

// Sizes above this are refused on either axis, so positions fit 32 bits.
inline constexpr int32_t kBilinearMaxSide = 65535;

// The destination becomes the source scaled to width x height (negative
// sizes count by their magnitude) in the source's format. False, leaving
// the destination untouched, for an invalid source or a side above 65535.
bool ScaleImageBilinear(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height);

// The description of a scaled copy: format (-1: the source's), size, the
// layout rules, the source's pixel aspect reduced; the empty description
// when a side is 0.
LImageFormat MakeScaledFormat(const LImageFormat& source, int32_t width, int32_t height, int32_t format);

bool ScaleImageBilinear32(const LImageBuffer& source, LImageBuffer& destination, int32_t width, int32_t height);
bool ScaleImageBilinear24(const LImageBuffer& source, LImageBuffer& destination, int32_t width, int32_t height);
bool ScaleImageBilinearPlanar(const LImageBuffer& source, LImageBuffer& destination, int32_t width, int32_t height);
bool ScaleImageBilinearViaBgra(const LImageBuffer& source, LImageBuffer& destination, int32_t width,
                               int32_t height);

// out[k] = (a[k] + b[k] + 1) >> 1 for f8 = 128, else (a (256 - f8) + b f8 + 128) >> 8.
void BlendRows(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t f8, uint64_t length);

// Horizontal passes: output i at x = start + i step takes pixels x >> 16 and
// x >> 16 + 1 with the weight f7 = (x >> 9) & 127, rounded (+ 64) >> 7.
void ResampleRowBilinear32(uint8_t* out, const uint8_t* in, int64_t count, uint32_t start, uint32_t step);
void ResampleRowBilinear24(uint8_t* out, const uint8_t* in, int64_t count, uint32_t start, uint32_t step);
void ResampleRowBilinear8(uint8_t* out, const uint8_t* in, int64_t count, uint32_t start, uint32_t step);

// The step and start along one axis for source size s and destination size d.
void BilinearStep(uint32_t s, uint32_t d, uint32_t* step, uint32_t* start);
