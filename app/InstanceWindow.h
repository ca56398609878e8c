// The instance window: the hidden window of the running copy that a second
// start finds and hands its command line to. It listens on the instance
// channel (app/InstanceChannel.h) on a thread of its own, and delivers each
// message on the thread that created it: a hand-off block goes to its owner
// (the main window) as kMsgCopyData while the sender waits for the answer.
#pragma once

#include <cstdint>

#include "platform/MessageQueue.h"

class LAppWindow;
class LInstanceServer;

class LInstanceWindow {
 public:
  LInstanceWindow() = default;
  ~LInstanceWindow();
  LInstanceWindow(const LInstanceWindow&) = delete;
  LInstanceWindow& operator=(const LInstanceWindow&) = delete;

  // Creates the window on the calling thread and starts listening under the
  // class and title; false when another live window holds them or the
  // channel cannot be made.
  bool Create(const char16_t* className, const char16_t* title);
  // The window messages are handed on to; until it is set a hand-off is
  // refused (answered 0).
  void SetOwner(LAppWindow* window);
  // Stops listening (the name goes) and destroys the window; on its thread.
  void Destroy();
  bool Exists() const { return target != 0; }

 private:
  static int64_t Proc(PlatformTarget target, uint32_t message, uint64_t wparam, int64_t lparam, void* context);
  void Deliver(struct LInstanceDelivery* delivery);

  PlatformTarget target = 0;
  LAppWindow* owner = nullptr;
  LInstanceServer* server = nullptr;
};
