/*
 * Connects timers and message clients to a window through handler nodes that keep the object's
 * address as an integer. When the message arrives, the handler casts the address back and calls
 * the object, so a timer or client must live until its node is removed.
 */
#include "ui/window/WindowHooks.h"

#include "base/containers/CheckedAlloc.h"
#include "base/threads/OneShotTimer.h"
#include "platform/Timer.h"
#include "ui/window/WindowBase.h"

namespace {

int64_t TimerHookHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  return OnTimerHookMessage(reinterpret_cast<LTimer*>(data->key), args->wparam) ? 1 : 0;
}

int64_t MessageHookHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  auto* client = reinterpret_cast<LWindowMessageClient*>(data->value);
  if (!client) return 0;
  client->OnWindowMessage(static_cast<uint32_t>(data->key), args->wparam, args->lparam);
  return 1;
}

bool Added(bool added) {
  if (!added) ReportAllocationFailure();
  return added;
}

}  // namespace

bool AddWindowTimerHook(LTimer* timer, LWindowBase* window) {
  if (!timer || !window) return false;
  // The target comes from hwnd as it is now; a window bound to the object later is not picked up.
  timer->window = PlatformTargetOfWindow(window->hwnd);
  return Added(window->AddMessageHandler(kMessageTimer, &TimerHookHandler, reinterpret_cast<uint64_t>(timer), 0, 0));
}

void RemoveWindowTimerHook(LTimer* timer, LWindowBase* window) {
  if (window) {
    // The key holds the timer's address, so nodes of other timers on the same window stay.
    if (timer)
      window->RemoveMessageHandlerWithKey(kMessageTimer, &TimerHookHandler, reinterpret_cast<uint64_t>(timer));
    else
      window->RemoveMessageHandler(kMessageTimer, &TimerHookHandler);
  }
  if (timer) timer->window = 0;
}

bool AddWindowMessageHook(LWindowMessageClient* client, LWindowBase* window, uint32_t code) {
  if (!client || !window) return false;
  // Code 3 listens for message 0x80CB; the code is also kept as the key, so the client is told 3
  // and not the message number.
  return Added(window->AddMessageHandler(kPrivateNotifyBase + code, &MessageHookHandler, code,
                                         reinterpret_cast<uint64_t>(client), 0));
}

bool PostToParentOnce(LWindowBase* window, uint32_t code, uint64_t wparam) {
  if (!window || !window->hwnd) return false;
  PlatformWindow parent = PlatformGetParent(window->hwnd);
  return parent && PlatformPostWindowMessage(parent, kPrivateNotifyBase + code, wparam, 0);
}
