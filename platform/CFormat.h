// The platform's C formatter, always in the C locale, so that the decimal
// point is '.' whatever LC_NUMERIC the process runs under.
#pragma once

#include <cstddef>

// vsnprintf under the C locale: the length the full result needs (without
// the NUL), or a negative value on error. Writes at most n bytes.
int PlatformFormatC(char* buffer, size_t n, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// strtod under the C locale: '.' is the decimal point whatever LC_NUMERIC says.
double PlatformParseDoubleC(const char* text, char** end);
