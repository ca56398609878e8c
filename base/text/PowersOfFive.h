// The 128-bit powers of five from 5^-342 to 5^308 (two words each, most
// significant first) that the fast decimal-to-double step multiplies by.
#pragma once

#include <cstdint>

inline constexpr int kSmallestPowerOfFive = -342;
inline constexpr int kLargestPowerOfFive = 308;
extern const uint64_t kPowersOfFive128[2 * (kLargestPowerOfFive - kSmallestPowerOfFive + 1)];
