// The constant 16 x 16 table of converters between the pixel formats, read
// by LImageBuffer::ConvertFrom; the entry and row-kernel types it holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/PixelFormat.h"

class LImageBuffer;

// An entry: converts source into destination's format at the same size.
// True when done; false, refused (most entries refuse before writing).
using PixelConverter = bool (*)(LImageBuffer& destination, const LImageBuffer& source);

// One row of a packed-RGB entry: width pixels from source to destination;
// writes nothing past the first width pixels and allocates nothing.
using RowConverter = void (*)(uint8_t* destination, const uint8_t* source, size_t width);

// Row-major by source: the cell of a pair is source * 16 + destination; a
// null cell has no entry. Fixed at build time.
extern const PixelConverter PixelConverterTable[256];

// The cell of a pair, or null for an empty cell or a code outside 0..15.
PixelConverter FindPixelConverter(LPixelFormat source, LPixelFormat destination);
