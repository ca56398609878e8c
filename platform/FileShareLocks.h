// Sharing modes among our own processes, kept as open-file-description locks
// on bytes far past any real data: each handle holds a shared lock on a byte
// for each access it has and each sharing it denies, and an open, delete or
// rename that conflicts with another handle's bytes is a sharing violation.
// Internal to the platform layer.
#pragma once

#include <cstdint>

// Takes the handle's locks, then checks for conflicts with other handles
// (taking before checking means two conflicting opens never both succeed).
// False on a conflict (the locks are dropped again). File systems without
// such locks share everything.
bool TakeShareLocks(int fd, uint32_t access, uint32_t share);
// True when some handle of ours holds the file without sharing deletion.
bool IsDeleteDenied(const char* nativePath);
