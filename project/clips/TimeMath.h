// Small conversions the clip timing code shares: doubles to 64-bit times.
#pragma once

#include <cstdint>

// The longest time (milliseconds, about 139 years) a record may give a clip:
// sums and differences of a few clip times then stay far inside 64 bits.
inline constexpr int64_t kMaxClipTime = int64_t{1} << 42;

// a + b and a - b held at the ends of the 64-bit range instead of wrapping,
// for times set by hand or by code that does not bound them.
inline int64_t SaturatedTimeSum(int64_t a, int64_t b) {
  int64_t r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? INT64_MAX : INT64_MIN;
}
inline int64_t SaturatedTimeDifference(int64_t a, int64_t b) {
  int64_t r;
  if (!__builtin_sub_overflow(a, b, &r)) return r;
  return b < 0 ? INT64_MAX : INT64_MIN;
}

// Truncates toward zero; values beyond the 64-bit range (and NaN) saturate
// (NaN gives 0) instead of being undefined.
int64_t TruncToInt64(double value);
