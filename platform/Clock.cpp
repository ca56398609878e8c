/*
 * Combines the seconds and nanoseconds of CLOCK_MONOTONIC into whole milliseconds; the 32-bit form
 * keeps the low half.
 */
#include "platform/Clock.h"

#include <ctime>

uint64_t PlatformTickCount64() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint32_t PlatformTickCount() { return static_cast<uint32_t>(PlatformTickCount64()); }
