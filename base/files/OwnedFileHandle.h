// An owner field holding a scratch file handle that is re-created empty on
// demand (cache and spill files written from the start again).
#pragma once

#include <cstdint>

#include "platform/File.h"

// Closes the held handle when it is valid, then creates the file anew (read
// and write access, no sharing, always a new empty file) with the sharing
// retries of CreateFileRetrying, and stores the handle. True when it is valid.
bool ResetFileHandle(LFileHandle* field, const char16_t* path, uint32_t timeoutMs);
