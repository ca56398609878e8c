// The decimal reading of a text as the C library's wide string-to-long does
// it in base 10, clamped to 32 bits: settings values and numeric arguments.
#pragma once

#include <cstdint>

// Leading white space skipped, an optional sign, digits up to the first
// other character; out-of-range values clamp to INT32_MIN or INT32_MAX; no
// digits gives 0.
int32_t ParseIntegerText(const char16_t* text);
