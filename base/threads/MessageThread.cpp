/*
 * Lets a worker thread block without leaving its window messages undelivered. Each wait sleeps on
 * the caller's handles together with the thread's stop event, and it also wakes when a message
 * arrives. IsCancelled then dispatches what is queued, LRemainingTime deducts the time already
 * spent, and the loop sleeps again for the rest. Message handlers can therefore run inside any of
 * these calls, on the worker's own stack.
 */
#include "base/threads/Thread.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/MessageQueue.h"

namespace {

// The time left of a message-aware wait that has been woken early.
struct LRemainingTime {
  uint32_t remaining;
  uint64_t lastTick;

  explicit LRemainingTime(uint32_t ms) : remaining(ms), lastTick(PlatformTickCount64()) {}
  void Advance() {
    if (remaining == kWaitInfinite) return;
    uint64_t now = PlatformTickCount64();
    uint64_t elapsed = now - lastTick;
    // Capping keeps the unsigned subtraction from wrapping: with 100 ms left and 130 ms elapsed,
    // remaining becomes 0 and not a huge wait.
    if (elapsed > remaining) elapsed = remaining;
    lastTick += elapsed;
    remaining -= static_cast<uint32_t>(elapsed);
  }
};

}  // namespace

bool LMessageThread::IsCancelled() {
  // The stop is checked again before each message, so a long queue cannot delay it. False is
  // returned only once the queue is empty.
  while (!LThread::IsCancelled()) {
    LPlatformMessage message;
    if (!PlatformPeekMessage(&message, 0, 0, 0, true)) return false;
    PlatformDispatchMessage(message);
  }
  return true;
}

LWaitResult LMessageThread::WaitMs(uint32_t ms) {
  PlatformHandle stop = StopEvent();
  LRemainingTime time(ms);
  for (;;) {
    uint32_t r = PlatformMsgWaitForHandles(&stop, 1, time.remaining);
    // For a plain delay, running out of time is the success case.
    if (r == kPlatformWaitTimeout) return LWaitResult::kSignalled;
    if (r == kPlatformWaitFailed || IsCancelled()) return LWaitResult::kCancelled;
    time.Advance();
  }
}

LWaitResult LMessageThread::WaitForHandle(LWaitHandle waited, uint32_t ms) {
  PlatformHandle handles[2] = {waited.handle, StopEvent()};
  LRemainingTime time(ms);
  for (;;) {
    uint32_t r = PlatformMsgWaitForHandles(handles, 2, time.remaining);
    if (r == kPlatformWaitObject0) return LWaitResult::kSignalled;
    if (r == kPlatformWaitTimeout || r == kPlatformWaitFailed) return LWaitResult::kTimedOut;
    // Reached for the stop event and for a message alike; IsCancelled tells them apart and empties
    // the queue before the next sleep.
    if (IsCancelled()) return LWaitResult::kCancelled;
    time.Advance();
  }
}

LWaitResult LMessageThread::WaitForHandles(LHandleSet* set, uint32_t ms) {
  // The platform's message-aware wait takes all 64 slots, so the stop event
  // is awaited even beside 63 caller handles and a stop always ends the wait.
  if (!set || set->count > LHandleSet::kMaxCallerHandles) return LWaitResult::kTimedOut;
  uint32_t count = set->count;
  // The stop event borrows the slot after the caller's handles, at most index 63. count stays
  // unchanged, so a later Add simply overwrites it.
  set->handles[count] = StopEvent();
  LRemainingTime time(ms);
  for (;;) {
    uint32_t r = PlatformMsgWaitForHandles(set->handles, count + 1, time.remaining);
    // With two caller handles, offsets 0 and 1 end here, offset 2 is the stop event, and a message
    // wake falls through to IsCancelled.
    if (r < kPlatformWaitObject0 + count) return LWaitResult::kSignalled;
    if (r == kPlatformWaitTimeout || r == kPlatformWaitFailed) return LWaitResult::kTimedOut;
    if (r == kPlatformWaitObject0 + count) return LWaitResult::kCancelled;
    if (IsCancelled()) return LWaitResult::kCancelled;
    time.Advance();
  }
}
