// Behaviour hooked onto a framework window through its handler list, with
// no derived class: one-shot timers delivered as the window's WM_TIMER,
// and the private notifications (0x80C8 + code) a window hears from its
// children. Nodes go to the tail, so earlier hooks see a message first.
#pragma once

#include <cstdint>

class LTimer;
class LWindowBase;

// The base of the private notification messages.
inline constexpr uint32_t kPrivateNotifyBase = 0x80C8;

// Points the timer at the window and appends a WM_TIMER node for it: a
// timer set with LTimer::Set then fires once through the window. The first
// timer hook of a window takes every WM_TIMER of it. False when no node
// could be made (reported as an allocation failure).
bool AddWindowTimerHook(LTimer* timer, LWindowBase* window);
// Removes the first timer node serving the timer (any timer's when null)
// and clears the timer's window.
void RemoveWindowTimerHook(LTimer* timer, LWindowBase* window);

// A client of a window's private notifications.
class LWindowMessageClient {
 public:
  virtual ~LWindowMessageClient() = default;
  virtual void OnWindowMessage(uint32_t code, uint64_t wparam, int64_t lparam) = 0;
};
// Appends a node for message 0x80C8 + code that hands the message to the
// client and takes it. The client must outlive the node.
bool AddWindowMessageHook(LWindowMessageClient* client, LWindowBase* window, uint32_t code);
// Posts 0x80C8 + code (wparam, lparam 0) to the parent of the object's
// window once; false when there is no parent or the post failed.
bool PostToParentOnce(LWindowBase* window, uint32_t code, uint64_t wparam);
