/*
 * Replaces an owned handle with a new empty file; the old handle closes first because, opened
 * unshared, it would block reopening the same path.
 */
#include "base/files/OwnedFileHandle.h"

#include "base/files/FileRetry.h"

bool ResetFileHandle(LFileHandle* field, const char16_t* path, uint32_t timeoutMs) {
  if (*field != kInvalidFileHandle) PlatformCloseFile(*field);
  *field = CreateFileRetrying(path, kFileAccessRead | kFileAccessWrite, kFileShareNone, kFileCreateAlways,
                              timeoutMs);
  return *field != kInvalidFileHandle;
}
