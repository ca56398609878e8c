// The end of the session on this system: SIGTERM (a logout, a shutdown, a
// kill) and SIGHUP (the terminal went away) become a message for a target
// on its thread, so the program's loop closes the main window the way the
// end of a Windows session did, instead of dying mid-write.
#pragma once

#include <cstdint>

#include "platform/MessageQueue.h"

// Installs the handlers (the previous ones are kept) and starts a watcher
// thread that posts the message (wparam, lparam 0) to the target when
// either signal arrives. False when the handlers or the thread cannot be had.
bool PlatformStartSessionEndSignals(PlatformTarget target, uint32_t message, uint64_t wparam);
// Ends the session as those signals do (the display connection was lost).
// Does nothing while no watcher runs.
void PlatformRaiseSessionEnd();
// Puts the previous handlers back and stops the watcher. Signals that came
// in between are dropped: the program is ending anyway.
void PlatformStopSessionEndSignals();
