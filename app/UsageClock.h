// The wall clock the usage records measure with (seconds since 1970): the
// failure record's 5-second rule, the active-use spacing and the days since
// installation. Tests put their own clock in.
#pragma once

#include <cstdint>

int64_t UsageClockSeconds();

// Test seam: null restores the system clock.
using LUsageClock = int64_t (*)();
void SetUsageClockForTesting(LUsageClock clock);
