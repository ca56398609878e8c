/*
 * Turns a blocking wait on the window's thread into a loop of pumping messages and sleeping until
 * a handle, a new message or the timeout ends the sleep.
 */
#include "ui/window/PumpingProgressSink.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/MessageQueue.h"

LWaitResult LPumpingProgressSink::Wait(const PlatformHandle* handles, uint32_t count, uint32_t ms) {
  uint64_t left = ms;
  for (;;) {
    // Pumping comes first because the wait wakes for newly arrived messages, not for those already
    // seen in the queue.
    if (PumpMessages()) return LWaitResult::kCancelled;
    const uint64_t before = PlatformTickCount64();
    const uint32_t woke =
        PlatformMsgWaitForHandles(handles, count, ms == kWaitInfinite ? kPlatformInfinite : static_cast<uint32_t>(left));
    if (woke < kPlatformWaitObject0 + count) return LWaitResult::kSignalled;
    if (woke != kPlatformWaitObject0 + count) return count ? LWaitResult::kTimedOut : LWaitResult::kSignalled;
    // Only the rest of the time is waited for after a message; with 100 ms left and 130 passed the
    // result is 0, not a wrapped huge value.
    if (ms != kWaitInfinite) left -= std::min<uint64_t>(left, PlatformTickCount64() - before);
  }
}

LWaitResult LPumpingProgressSink::WaitMs(uint32_t ms) {
  const LWaitResult r = Wait(nullptr, 0, ms);
  return r == LWaitResult::kCancelled ? r : LWaitResult::kSignalled;
}

LWaitResult LPumpingProgressSink::WaitForHandle(LWaitHandle handle, uint32_t ms) { return Wait(&handle.handle, 1, ms); }

LWaitResult LPumpingProgressSink::WaitForHandles(LHandleSet* set, uint32_t ms) {
  // The last wait slot belongs to the message queue.
  const uint32_t count = set ? std::min(set->count, LHandleSet::kMaxCallerHandles) : 0;
  return Wait(set ? set->handles : nullptr, count, ms);
}
