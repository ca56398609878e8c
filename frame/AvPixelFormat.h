// The FFmpeg pixel-format numbers of our pixel formats and back, for the
// code that hands images to FFmpeg's scaler and takes decoded pictures.
#pragma once

#include <cstdint>

// -1 for formats FFmpeg is not given (7, 8, 9, 14, 15).
int32_t PixelFormatToAv(int32_t format);
// -1 for FFmpeg formats without an exact match; callers convert to BGRA32.
int32_t AvToPixelFormat(int32_t avFormat);
