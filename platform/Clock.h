// The monotonic millisecond clock (unaffected by changes of the wall clock).
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start; the 32-bit form wraps after 49.7 days.
uint64_t PlatformTickCount64();
uint32_t PlatformTickCount();
