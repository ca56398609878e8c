/*
 * Maps plain platform sleeps and waits onto sink results; no stop event takes part, so kCancelled
 * is never returned.
 */
#include "base/threads/SilentProgressSink.h"

#include "platform/Thread.h"

bool LSilentProgressSink::IsCancelled() { return false; }

LWaitResult LSilentProgressSink::WaitMs(uint32_t ms) {
  PlatformSleep(ms);
  return LWaitResult::kSignalled;
}

LWaitResult LSilentProgressSink::WaitForHandle(LWaitHandle handle, uint32_t ms) {
  // A wait that fails also counts as timed out.
  return PlatformWaitForHandle(handle.handle, ms) == kPlatformWaitObject0 ? LWaitResult::kSignalled
                                                                           : LWaitResult::kTimedOut;
}

LWaitResult LSilentProgressSink::WaitForHandles(LHandleSet* set, uint32_t ms) {
  if (!set || set->count == 0) {
    PlatformSleep(ms);
    return LWaitResult::kTimedOut;
  }
  // Handles beyond kMaxCallerHandles are not waited on, whatever count the set claims.
  uint32_t count = set->count < LHandleSet::kMaxCallerHandles ? set->count : LHandleSet::kMaxCallerHandles;
  uint32_t r = PlatformWaitForHandles(set->handles, count, ms);
  return r < count ? LWaitResult::kSignalled : LWaitResult::kTimedOut;
}
