// The start-up lock: a mutex shared by every process of the user
// ("Global\RoduvidoStarting") that serialises whole starts, so that a second
// start looks for the running copy only once that copy's window exists.
// The kernel drops it when its holder dies, so a killed start never blocks
// the next one.
#pragma once

#include <cstdint>

// Waits up to budgetMs; true when held. Failing to take it is not an error:
// the start goes on without it.
bool AcquireStartupLock(uint32_t budgetMs);
// Releases it when held; nothing otherwise. Called by the hand-off sender
// when done and by the program run once its first command line is handled.
void ReleaseStartupLock();
bool IsStartupLockHeld();
