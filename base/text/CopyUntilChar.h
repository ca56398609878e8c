// Copies the part of a wide text before the first occurrence of a character
// (a name before its separator) into a 260-character buffer.
#pragma once

#include <cstdint>

// Returns the number of characters before the first `stop` (the whole length
// when there is none); copies at most 259 of them and terminates the output.
int64_t CopyUntilCharW(const char16_t* text, char16_t stop, char16_t* output);
