// Frame sides derived from a stored width:height ratio. The products are
// taken in 64 bits, and a side outside 1..kMaxRatioSide counts as "no ratio",
// so a stored ratio can never make a huge or empty frame.
#pragma once

#include <cstdint>

inline constexpr int64_t kMaxRatioSide = 16384;

// side * multiplier / divisor (truncated toward zero) into *out; false, *out
// untouched, when the divisor is 0 or the result lies outside 1..16384.
bool RatioSide(int64_t side, int64_t multiplier, int64_t divisor, int32_t* out);
