// Copies of a source image in another pixel format that the writers hand to
// their libraries: a plain conversion, and the flattening of alpha onto a
// background colour.
#pragma once

#include <cstdint>

struct LImageBuffer;

// destination becomes the source converted to format, same size, with the
// source's resolution and aspect. False when that fails.
bool ConvertedCopy(const LImageBuffer& source, LImageBuffer& destination, int32_t format);

// destination becomes BGR24: a BGRA32 or RGBA32 source's pixels are
// blended over the background (blue bits 0-7, green 8-15, red 16-23) as
// background + ((pixel - background) x alpha x 257 + 255) >> 16, an
// ARGB1555 pixel without its alpha bit takes the background; all keep
// their colour channels when background is -1.
bool FlattenToBgr24(const LImageBuffer& source, LImageBuffer& destination, int32_t background);
