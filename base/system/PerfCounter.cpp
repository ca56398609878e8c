#include "base/system/PerfCounter.h"

#include "platform/Clock.h"

int64_t GetPerfCounterMs() {
  // The monotonic clock already counts milliseconds: there is no frequency
  // to read and cache.
  return static_cast<int64_t>(PlatformTickCount64());
}
