// Unsigned decimal numbers at the start of a text, saturating instead of
// wrapping: flag words and sizes stored as text.
#pragma once

#include <cstdint>

// Skips characters up to and including U+0020, gives 0 for a "-", then
// reads digits up to the first other character. More than the type holds
// gives its maximum; no digits give 0.
uint64_t ParseUInt64W(const char16_t* text);
uint32_t ParseUInt32A(const char* text);
