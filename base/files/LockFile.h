// Lock files that claim a name (such as a numbered temporary file) across
// processes: the lock lives as long as its handle and vanishes with it.
#pragma once

#include "platform/File.h"

// Closes the handle in *lock, then creates path's lock file (its extension
// replaced by ".lck", or ".lck" appended) without sharing; it is removed
// when the handle closes or the process ends. False only when another
// holder has the lock; any other failure returns true with *lock invalid.
bool ClaimLockFile(LFileHandle* lock, const char16_t* path);
