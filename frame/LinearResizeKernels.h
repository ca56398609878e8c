// The fast linear resize of packed pictures for thumbnails, previews and
// icons: rows are scaled with the packed row kernels, and destination rows
// are placed over source rows with Bresenham error terms instead of
// fractions, so the whole resize runs on integers. Source and destination
// share one pixel format.
#pragma once

#include <cstdint>

struct LImageBuffer;

inline constexpr int kResizeDone = 0;
inline constexpr int kResizeRefused = 2;

// Entry n = floor(255 / n) for n >= 1, entry 0 = 0: a run of n interpolated
// rows or pixels takes equal weight steps of table[n + 1] / 256.
const uint8_t* LinearResizeWeights();
void FillLinearResizeWeights(uint8_t table[256]);

// Each kernel fills the whole destination from the whole source and reports
// kResizeDone, or kResizeRefused (the destination untouched) when either
// buffer has no memory, a format other than the kernel's, a side of 1 or
// less, or rows that do not fit its memory.
int ResizeLinearBgra32(const uint8_t* weights, LImageBuffer& destination, const LImageBuffer& source);
int ResizeLinearRgba32(const uint8_t* weights, LImageBuffer& destination, const LImageBuffer& source);
int ResizeLinearBgr24(const uint8_t* weights, LImageBuffer& destination, const LImageBuffer& source);
int ResizeLinearRgb565(const uint8_t* weights, LImageBuffer& destination, const LImageBuffer& source);
int ResizeLinearArgb1555(const uint8_t* weights, LImageBuffer& destination, const LImageBuffer& source);

// The resize by the source's format: the linear kernels for BGRA32, BGR24,
// RGB565, ARGB1555 and RGBA32, the fast scaler for RGB555; other formats
// and invalid buffers are left alone. The destination's format and size
// must be set (and equal in format to the source's). True when it was
// written.
bool ResizeImageFrom(LImageBuffer& destination, const LImageBuffer& source);
