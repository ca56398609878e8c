/*
 * Delivers commands and private codes to a parent or a given window. Posts share one bounded retry
 * loop, while NotifyParentWindow sends and waits for the receiver's answer.
 */
#include "ui/window/ParentMessages.h"

#include <thread>

#include "platform/WindowConstants.h"
#include "ui/window/WindowBase.h"
#include "ui/window/WindowHooks.h"

namespace {

// A post can fail while the target's queue is full; a bounded number of
// tries keeps a stuck target from holding the caller for ever.
constexpr int32_t kPostTries = 10000;

bool PostPatiently(PlatformWindow target, uint32_t message, uint64_t wparam, int64_t lparam) {
  for (int32_t tries = 0; tries < kPostTries; ++tries) {
    // Checked on each try, since the target can be destroyed between two tries; a missing parent
    // arrives here as 0 and fails at once.
    if (!target || !PlatformIsWindow(target)) return false;
    if (PlatformPostWindowMessage(target, message, wparam, lparam)) return true;
    // Gives the target's thread a chance to empty its queue before the next try.
    std::this_thread::yield();
  }
  return false;
}

PlatformWindow ParentOf(LWindowBase* window) {
  return window && window->hwnd ? PlatformGetParent(window->hwnd) : 0;
}

}  // namespace

bool PostCommandToParent(LWindowBase* window, uint64_t wparam) {
  return PostPatiently(ParentOf(window), WM_COMMAND, wparam, 0);
}

int64_t NotifyParentWindow(LWindowBase* window, uint32_t code, uint64_t wparam, int64_t lparam) {
  PlatformWindow parent = ParentOf(window);
  // Without a parent the answer is 0, which a parent may also return itself.
  return parent ? PlatformSendMessage(parent, kPrivateNotifyBase + code, wparam, lparam) : 0;
}

bool PostToParentWindow(LWindowBase* window, uint32_t code, uint64_t wparam) {
  return PostPatiently(ParentOf(window), kPrivateNotifyBase + code, wparam, 0);
}

bool PostToWindow(PlatformWindow target, uint32_t code, uint64_t wparam, int64_t lparam) {
  return PostPatiently(target, kPrivateNotifyBase + code, wparam, lparam);
}
