// Small conversions the clip timing code shares: doubles to 64-bit times.
#pragma once

#include <cstdint>

// Truncates toward zero; values beyond the 64-bit range (and NaN) saturate
// (NaN gives 0) instead of being undefined.
int64_t TruncToInt64(double value);
