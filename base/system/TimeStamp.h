// Time stamps: seconds since 1970 (the C library's time_t); 0 or less means
// not set.
#pragma once

#include <cstdint>

inline void TimeStampClear(int64_t* stamp) { *stamp = 0; }
inline bool TimeStampLess(int64_t a, int64_t b) { return a < b; }
inline bool TimeStampIsUnset(int64_t stamp) { return stamp <= 0; }
int64_t TimeStampNow();
