// PackBits coding of PSD channel planes: packets per row behind a table of
// 16-bit big-endian row byte counts, accepted only when smaller than raw.
#pragma once

#include <cstdint>
#include <vector>

class LProgressSink;

// Packs rows x width bytes; 0 packed (out holds the row table and the
// packets, always fewer than width x rows bytes), 1 cancelled, 2 not worth
// it (width below 5 or no saving: the caller stores the rows raw).
int PackBitsRows(LProgressSink& sink, const uint8_t* source, int32_t width, int64_t rows, std::vector<uint8_t>& out);
