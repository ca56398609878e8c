// A DVD-Video subpicture unit: the run-length coded top and bottom fields of
// a 2-bit bitmap rectangle and the display control sequence (start, colour
// and contrast codes, the area, the field offsets), as disc players and
// libavcodec's dvdsub decoder read them.
#pragma once

#include <cstdint>

// pixels: 8-bit values 0 to 3, one per pixel, lineSize bytes a row; they
// map to the colour codes 3, 2, 1 and 0. The unit's size in bytes, or 0
// when it does not fit in capacity (or in the unit's 16-bit sizes) or the
// rectangle is empty.
int64_t EncodeSubpictureUnit(uint8_t* out, uint64_t capacity, const uint8_t* pixels, int64_t lineSize, int32_t x,
                             int32_t y, int32_t width, int32_t height);
