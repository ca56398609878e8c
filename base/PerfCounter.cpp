#include "base/PerfCounter.h"

#include <time.h>

int64_t GetPerfCounterMs() {
  // The monotonic clock counts nanoseconds: its frequency is fixed, so there
  // is nothing to cache.
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
