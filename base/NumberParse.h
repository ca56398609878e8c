// Reading numbers from the start of a text, independent of the locale
// ("." always works as the decimal point).
#pragma once

// Reads a decimal number at the start of the text (leading spaces and
// controls skipped; sign, digits, "." or the locale's decimal point,
// exponent); what follows is ignored. False, with *out untouched, when the
// text does not begin with a number.
bool ParseDoubleA(const char* text, double* out);
bool ParseDoubleW(const char16_t* text, double* out);

// True when the text is an optional "-" followed only by decimal digits;
// also true for the empty text and a lone "-" (callers test for empty first).
bool IsIntegerTextW(const char16_t* text);
