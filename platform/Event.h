// Events: manual-reset (stays signalled until reset) and auto-reset (one
// successful wait takes the signal). Waited on through platform/Waitable.h.
#pragma once

#include "platform/Waitable.h"

// A new event; null when the system refuses one.
PlatformHandle PlatformCreateEvent(bool manualReset, bool initiallySignalled);
// Setting a signalled event changes nothing. False on a bad handle.
bool PlatformSetEvent(PlatformHandle event);
bool PlatformResetEvent(PlatformHandle event);
// True when the event is signalled now; never consumes the signal.
bool PlatformIsEventSet(PlatformHandle event);
