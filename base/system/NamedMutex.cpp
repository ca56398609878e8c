/*
 * Takes a named lock shared between processes by polling: the mutex is opened first, then tried
 * about every 10 ms until it is taken or the deadline passes. The descriptor goes into handle only
 * once the lock is held, so handle alone tells Release and the destructor whether there is
 * something to give back. The cancellable form repeats short timed attempts and asks the sink
 * between them.
 */
#include "base/system/NamedMutex.h"

#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/NamedMutex.h"
#include "platform/Thread.h"

namespace {

constexpr uint32_t kRetryMs = 50;
constexpr uint32_t kPollMs = 10;
constexpr uint32_t kCancelSliceMs = 300;

}  // namespace

LNamedMutex::LNamedMutex(const char16_t* mutexName) { CopyMaxPathW(name, mutexName ? mutexName : u""); }

LNamedMutex::~LNamedMutex() { Release(); }

bool LNamedMutex::Acquire(uint32_t timeoutMs) {
  // A call on an object that already holds the mutex does not nest: one Release undoes it all.
  if (handle >= 0) return true;
  abandoned = false;
  const bool forever = timeoutMs == kWaitInfinite;
  uint32_t remaining = timeoutMs;
  int mutex;
  for (;;) {
    uint32_t error = 0;
    mutex = PlatformOpenNamedMutex(name, &error);
    if (mutex >= 0) break;
    // Only a denied open is tried again. With 120 ms the budget falls to 70 and then 20, and the
    // third failure returns.
    if (error != kFileErrorAccessDenied || (!forever && remaining <= kRetryMs)) return false;
    PlatformSleep(kRetryMs);
    if (!forever) remaining -= kRetryMs;
  }
  const uint64_t deadline = PlatformTickCount64() + remaining;
  for (;;) {
    LNamedMutexTry got = PlatformTryLockNamedMutex(mutex);
    if (got == kNamedMutexTaken || got == kNamedMutexAbandoned) {
      handle = mutex;
      abandoned = got == kNamedMutexAbandoned;
      return true;
    }
    uint64_t now = PlatformTickCount64();
    // The time is tested after the try, so even a zero time-out gets one attempt.
    if (got != kNamedMutexBusy || (!forever && now >= deadline)) break;
    uint64_t left = forever ? kPollMs : deadline - now;
    PlatformSleep(static_cast<uint32_t>(left < kPollMs ? left : kPollMs));
  }
  PlatformCloseNamedMutex(mutex);
  return false;
}

bool LNamedMutex::AcquireCancellable(LProgressSink* sink) {
  for (;;) {
    uint64_t start = PlatformTickCount64();
    if (Acquire(kCancelSliceMs)) return true;
    // A failure other than a time-out comes back at once: wait out the rest
    // of the slice, so a lasting failure does not spin.
    uint64_t spent = PlatformTickCount64() - start;
    if (spent < kCancelSliceMs) (void)sink->WaitMs(static_cast<uint32_t>(kCancelSliceMs - spent));
    if (sink->IsCancelled()) return false;
  }
}

void LNamedMutex::Release() {
  if (handle < 0) return;
  PlatformReleaseNamedMutex(handle);
  PlatformCloseNamedMutex(handle);
  handle = -1;
}
