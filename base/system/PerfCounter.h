// The high-resolution monotonic clock in milliseconds, for measuring how long
// work takes (not affected by changes of the wall clock).
#pragma once

#include <cstdint>

int64_t GetPerfCounterMs();
