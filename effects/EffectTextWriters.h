// Writers of the small fixed-form parameter texts that several effect
// classes share: two integers into a format ("aspectrationum=%i&..."), and
// the Pan & Zoom line of eight numbers and two integers.
#pragma once

#include <cstdint>

class LStringA;

// Replaces out's text with format applied to first and second; format takes
// exactly two integer conversions.
void WriteTwoIntText(LStringA* out, const char* format, int32_t first, int32_t second);

// Replaces out's text with "%s %s %s %s %s %s %s %s %i %i": the start
// rectangle's left, top, right and bottom, then the end rectangle's, each
// already turned into text by the caller, then the two output-size fields.
void WritePanZoomText(LStringA* out, const char* const numbers[8], int32_t width, int32_t height);
