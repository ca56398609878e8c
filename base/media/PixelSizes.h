// How wide a pixel of each pixel-format code is. Image code describes a
// picture by its format code and asks here for bits and bytes per pixel.
#pragma once

#include <cstdint>

// Bits of one pixel: 32, 24, 16, 12 (the planar YUV formats), 8 or 4; 0 for
// -1 (no format) and unknown codes.
int32_t BitsPerPixel(int32_t format);

// Bytes of one pixel of a packed format (4, 3, 2 or 1); 0 for the planar
// formats 11, 12, 13 and for unknown codes. Meant for packed rows only.
int32_t BytesPerPixel(int32_t format);
