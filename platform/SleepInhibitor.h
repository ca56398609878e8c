// Keeping the machine awake while work runs: a logind "sleep:idle"
// inhibitor lock taken over the system bus (sd-bus). Without logind (no
// system bus, no login manager) taking fails quietly and nothing is held.
#pragma once

// The lock's file descriptor, or -1 when none could be taken. `why` is the
// reason logind shows to the user.
int PlatformTakeSleepInhibitor(const char* why);
// Closing the descriptor releases the lock; -1 does nothing.
void PlatformReleaseSleepInhibitor(int lock);
