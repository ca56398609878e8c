// Named mutexes shared by all processes of the user: a lock file per name in
// the private runtime folder, locked with flock. The kernel drops the lock
// when its holder dies; the holder's process id stays in the file until a
// clean release, so the next owner learns that the mutex was abandoned.
// Each open descriptor is a separate claimant, also within one process.
#pragma once

#include <cstdint>

// Opens (creating when missing) the lock file of the name; a descriptor, or
// -1 with *error (when given) set to the system's error number (5 access
// denied, 3 no runtime folder, 123 a name that cannot be a file name).
int PlatformOpenNamedMutex(const char16_t* name, uint32_t* error);

enum LNamedMutexTry : int {
  kNamedMutexTaken = 0,      // we hold it now
  kNamedMutexAbandoned = 1,  // we hold it now; the last holder died holding it
  kNamedMutexBusy = 2,       // another claimant holds it
  kNamedMutexFailed = 3,
};
// One attempt without waiting.
LNamedMutexTry PlatformTryLockNamedMutex(int mutex);
// A clean release by the holder.
void PlatformReleaseNamedMutex(int mutex);
// Closes the descriptor; a lock still held is dropped as abandoned.
void PlatformCloseNamedMutex(int mutex);
