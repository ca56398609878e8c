// LTQN: a message-only window through which any thread asks the thread that
// made it to run the owner's notification: post kMessageUser to Window()
// (any wparam and lparam) and OnQueuedNotify runs on the owning thread.
#pragma once

#include "platform/MessageQueue.h"

class LTQN {
 public:
  // Creates the window on the calling thread; Window() is 0 when that failed.
  LTQN();
  // Destroys the window (on the owning thread); signals still queued are dropped.
  virtual ~LTQN();
  LTQN(const LTQN&) = delete;
  LTQN& operator=(const LTQN&) = delete;

  virtual void OnQueuedNotify() = 0;

  PlatformTarget Window() const { return window; }

 private:
  PlatformTarget window = 0;
};
