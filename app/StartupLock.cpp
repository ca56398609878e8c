/*
 * Wraps one named mutex, created on first use, and runs every operation on it under a
 * process-local lock, so threads of this process take turns.
 */
#include "app/StartupLock.h"

#include <mutex>

#include "base/system/NamedMutex.h"

namespace {

std::mutex g_lock;

LNamedMutex* StartupMutex() {
  static LNamedMutex mutex(u"Global\\RoduvidoStarting");
  return &mutex;
}

}  // namespace

bool AcquireStartupLock(uint32_t budgetMs) {
  // The local lock stays held during the wait, so a release or query from another thread can block
  // for up to budgetMs.
  std::lock_guard<std::mutex> hold(g_lock);
  LNamedMutex* mutex = StartupMutex();
  // A repeated call succeeds without acquiring again, so one release is enough.
  if (mutex->IsHeld()) return true;
  return mutex->Acquire(budgetMs);
}

void ReleaseStartupLock() {
  std::lock_guard<std::mutex> hold(g_lock);
  StartupMutex()->Release();
}

bool IsStartupLockHeld() {
  std::lock_guard<std::mutex> hold(g_lock);
  return StartupMutex()->IsHeld();
}
