// The orientation an "eXIf" chunk of a PNG file carries, found by walking
// the chunks up to "IEND".
#pragma once

#include <cstdint>

// 1 when there is no readable chunk before "IEND" or the data is no PNG.
int32_t ReadPngExifOrientation(const uint8_t* data, uint64_t size);

class LBufferedFile;

// The same, read from a PNG file through the reader; the reader's position
// is the same afterwards (its buffer emptied). 1 when there is none.
uint16_t GetPngOrientation(LBufferedFile& reader);
