// Runs the calling thread's window messages until a condition holds, for
// tests that wait on the X server or another program; a generous guard of
// rounds only ends a failing test.
#pragma once

#include "platform/Dialog.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

// Through the dialog's keyboard handling when a dialog is given.
template <typename Done>
bool PumpDialogUntil(PlatformWindow dialog, Done done) {
  for (int rounds = 0; rounds < 2000 && !done(); ++rounds) {
    LWindowMessage m;
    while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
      if (dialog && PlatformIsDialogMessage(dialog, m)) continue;
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
    if (done()) return true;
    PlatformMsgWaitForHandles(nullptr, 0, 10);
  }
  return done();
}

template <typename Done>
bool PumpMessagesUntil(Done done) {
  return PumpDialogUntil(0, done);
}
