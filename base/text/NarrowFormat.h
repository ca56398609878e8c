// Formatting one value into a narrow string with the system's formatter.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Each replaces the string's text by the formatted one (keeping at least
// 260 bytes of room) and terminates it; the first returns the length.
uint64_t FormatNarrowInt64(LStringA* out, const char* format, int64_t value);
void FormatNarrowString(LStringA* out, const char* format, const char* text);
