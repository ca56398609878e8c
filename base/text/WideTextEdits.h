// Small tests and in-place edits of NUL-terminated wide text.
#pragma once

#include <cstdint>

// True for a non-empty text made of an optional leading "-" and digits with
// at most one "." ("-" and "." alone pass; no exponent, no blanks).
bool IsDecimalNumberW(const char16_t* text);
// Removes leading and trailing spaces (U+0020 only; tabs stay) in place.
void TrimSpacesW(char16_t* text);
// True when any character is a digit 0 to 9.
bool ContainsDigitW(const char16_t* text);
// Replaces every occurrence of find in the buffer of `capacity` characters
// (NUL included), moving the rest of the text. When the result would not fit
// the buffer is left as it was and the answer is false; an empty find
// changes nothing and answers true.
bool ReplaceAllW(char16_t* buffer, uint64_t capacity, const char16_t* find, const char16_t* replacement);
// Formats (32-bit a, 32-bit b, wide text) into a buffer of 260 characters,
// cut and terminated; returns the length.
uint64_t FormatIntIntText(char16_t* buffer, const char16_t* format, int32_t a, int32_t b, const char16_t* text);
