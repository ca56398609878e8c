/*
 * Returns the system time, or the time of a replacement clock when one is set; the atomic pointer
 * lets the clock be swapped while other threads read it.
 */
#include "app/UsageClock.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<LUsageClock> g_clock{nullptr};

}  // namespace

int64_t UsageClockSeconds() {
  if (LUsageClock clock = g_clock.load()) return clock();
  return static_cast<int64_t>(std::time(nullptr));
}

void SetUsageClockForTesting(LUsageClock clock) { g_clock.store(clock); }
