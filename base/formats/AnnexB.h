// Conversion of H.264/H.265 access units from start-code form (Annex B) to
// the length-prefixed form that MP4 and the platform decoders take.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the unit at *cursor and advances it past the output. Without any
// start code (00 00 01 or 00 00 00 01) the data is copied unchanged;
// otherwise each unit between start codes becomes a 32-bit big-endian length
// and its bytes, trailing zero bytes removed and empty units skipped. The
// caller provides room for length plus one byte per unit. Always true.
bool AnnexBToLengthPrefixed(const uint8_t* data, size_t length, uint8_t** cursor);
