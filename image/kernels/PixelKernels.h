// Small stateless pixel routines that effect, transition and export nodes
// share: greying, row resampling, two blends, image comparisons, colour
// inversion of packed rows, the sepia pixel, the 3 x 3 adjugate and the
// opaque copies. Each works on buffers the caller owns and takes no lock.
#pragma once

#include <cstdint>

struct LImageBuffer;

// Greys the frame in place: formats 0 and 5 get (B + G + R) / 3 and alpha
// 255, 1 and 6 the same mean, the 16-bit formats the mean of their fields
// widened to 8 bits. Other formats become a greyed BGRA32 picture (nothing
// changes when that conversion fails). Invalid frames are left alone.
void GrayscaleInPlace(LImageBuffer& frame);

// Resample n pixels of a row in 16.16 fixed point from position p by step
// s, mixing pixels x and x + 1 with 7-bit weights; the caller keeps x + 1
// inside the source row. 4 and 3 bytes a pixel.
void LerpRowBgra32(uint8_t* destination, const uint8_t* source, int32_t count, uint32_t position, uint32_t step);
void LerpRowRgb24(uint8_t* destination, const uint8_t* source, int32_t count, uint32_t position, uint32_t step);

// destination = mix toward source by weight/255 (B, G, R; alpha kept);
// the overlay form mixes toward the overlay of the two. BGRA32 of one size,
// else nothing.
void BlendTowardImage(LImageBuffer& destination, const LImageBuffer& source, int32_t weight);
void OverlayBlendImage(LImageBuffer& destination, const LImageBuffer& source, int32_t weight);

// Mean squared byte difference over all four bytes; -1 unless both are
// BGRA32 of one size.
double ImageMeanSquaredError(const LImageBuffer& a, const LImageBuffer& b);
// Whether two BGRA32 pictures differ visibly (mean squared error above
// 2025), deciding early from a sampled band when it is clear.
bool ImagesDifferNoticeably(const LImageBuffer& a, const LImageBuffer& b);

// Copies byteCount bytes of 32-bit pixels inverting the three colour bytes
// and keeping the fourth; a trailing partial pixel is not touched.
void InvertRgb32(uint8_t* destination, const uint8_t* source, uint64_t byteCount);

// The sepia tone mixed in by k (0 copies): B, G, R, A bytes in and out.
void SepiaPixel(double k, const uint8_t source[4], uint8_t destination[4]);

// The adjugate of a row-major 3 x 3 matrix.
void Adjugate3x3(const double m[9], double out[9]);

// A copy of source with opaque alpha, by the source's layout (formats 1 to
// 5 copy their pixels; format 0 gets alpha 255). 0 done, 2 when either
// image is invalid (the destination then untouched).
int32_t CopyWithOpaqueAlpha(LImageBuffer& destination, const LImageBuffer& source);
