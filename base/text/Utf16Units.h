// Character counts over UTF-16 text: a surrogate pair is one character.
#pragma once

#include <cstdint>

// The number of UTF-16 units the first n characters of the terminated text
// take. A high surrogate pairs only with a low one right after it; a lone
// surrogate counts as a character of one unit. Stops at the terminator and
// never reads past it; a null or empty text gives 0.
int64_t CountUtf16Units(const char16_t* text, int64_t n);
