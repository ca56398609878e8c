// The colour inversion of an image in place, one member per pixel layout
// (used by the Custom transition's masks and by effect render nodes): every
// colour field is inverted, alpha and padding bits are kept.
#pragma once

#include <cstdint>

struct LImageBuffer;

// *result 0 when done, 2 for an invalid image (no store, format none, an
// empty size) or a format without a member (7 and the YUV formats).
void InvertImageColours(int* result, LImageBuffer& image);

// One ARGB 1555 pixel: the three 5-bit colour fields inverted, the alpha bit
// kept.
void InvertPixelArgb1555(const uint16_t* source, uint16_t* destination);
