/*
 * Keeps player time from the performance counter, cut to 32 bits so that it wraps after about 49.7
 * days, and waits through the thread.
 */
#include "render/preview/PlayerClock.h"

#include "base/system/PerfCounter.h"
#include "base/threads/Thread.h"

uint32_t LPlayerClock::NowMs() { return static_cast<uint32_t>(GetPerfCounterMs()); }

bool LPlayerClock::Wait(LThread& thread, uint32_t ms) { return thread.WaitMs(ms) == LWaitResult::kCancelled; }

LPlayerClock* SystemPlayerClock() {
  static LPlayerClock clock;
  return &clock;
}
