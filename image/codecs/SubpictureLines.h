// The run-length code of DVD-Video subpicture lines: 2-bit colour codes in
// runs of 4, 8, 12 or 16 bits, each line starting on a byte boundary. The
// disc authoring side codes the top field (even lines) and the bottom field
// (odd lines) in two calls, with a row step of two bitmap rows.
#pragma once

#include <cstdint>

// Codes lines of width pixels (one byte each, mapped to 2-bit codes by the
// 256-entry table) into at most capacity bytes of out. The bytes written,
// 0 when lines is 0 or less, or -1 when the code does not fit (what was
// written up to then is not valid).
int64_t EncodeSubpictureLines(uint8_t* out, uint64_t capacity, const uint8_t* pixels, int64_t rowStep,
                              int32_t width, int32_t lines, const uint8_t codes[256]);
