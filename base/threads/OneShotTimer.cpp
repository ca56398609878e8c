/*
 * Turns platform timers into single calls of a client's OnTimer, either through a hidden window
 * the client owns or through a framework window that passes its timer messages to
 * OnTimerHookMessage.
 */
#include "base/threads/OneShotTimer.h"

#include "platform/Timer.h"

namespace {

int64_t HiddenWindowProc(PlatformTarget, uint32_t, uint64_t, int64_t, void*) { return 0; }

}  // namespace

LTimer::~LTimer() { PlatformDestroyTarget(hiddenWindow); }

bool LTimer::Start(uint64_t timerId, uint32_t intervalMs) {
  // The client is stored as the window's context, which is how TimerProc finds it again.
  if (!hiddenWindow) hiddenWindow = PlatformCreateTarget(HiddenWindowProc, this);
  return hiddenWindow && PlatformSetTimer(hiddenWindow, timerId, intervalMs, &LTimer::TimerProc);
}

bool LTimer::Set(uint64_t timerId, uint32_t intervalMs) {
  return window && PlatformSetTimer(window, timerId, intervalMs, nullptr);
}

void LTimer::TimerProc(PlatformTarget window, uint32_t, uint64_t timerId, uint32_t) {
  auto* client = static_cast<LTimer*>(PlatformTargetContext(window));
  if (!client) return;
  // Killing first matters: OnTimer may start the same id again, and a later kill would remove that
  // new timer.
  PlatformKillTimer(window, timerId);
  client->OnTimer(timerId);
}

bool OnTimerHookMessage(LTimer* client, uint64_t timerId) {
  if (!client) return false;
  if (client->window) PlatformKillTimer(client->window, timerId);
  client->OnTimer(timerId);
  return true;
}
