// EXIF orientation: reading tag 274 from a TIFF-structured EXIF block, and
// turning or mirroring a decoded image upright by it.
#pragma once

#include <cstdint>

struct LImageBuffer;

// The first 16-bit value of tag 274 when it lies in 1..8; 1 otherwise (no
// block, 7 bytes or less, unknown byte order, directory outside the block).
int32_t ReadExifOrientation(const uint8_t* block, uint64_t size);

// Orientations 2-8 on a valid packed image: 2, 5 and 7 mirror left to
// right, 4 top to bottom, then 3 turns half, 6 and 7 a quarter clockwise, 5
// and 8 three quarters. True when the image changed.
bool ApplyExifOrientation(LImageBuffer& image, int32_t orientation);
