// Reading numbers from the start of a text, independent of the locale
// ("." always works as the decimal point).
#pragma once

// Reads a decimal number at the start of the text (leading spaces and
// controls skipped; sign, digits, "." or the locale's decimal point,
// exponent); what follows is ignored. False, with *out untouched, when the
// text does not begin with a number. Exact: what the fast step declines goes
// to the C library's conversion.
bool ParseDoubleA(const char* text, double* out);
bool ParseDoubleW(const char16_t* text, double* out);

// The slow path of ParseDoubleW: the C library's conversion of the text up to
// its first unit of 128 or above, reading "." and the locale's decimal point
// alike. False, with *out = 0, when no character could be read.
bool ParseDoubleSlowW(const char16_t* text, double* out);

// True when the text is an optional "-" followed only by decimal digits;
// also true for the empty text and a lone "-" (callers test for empty first).
bool IsIntegerTextW(const char16_t* text);
bool IsIntegerTextA(const char* text);
