/*
 * Fills a replacement file through a caller's writer, then commits it, or abandons it when the
 * writer fails.
 */
#include "subtitleui/ReplaceFile.h"

#include "platform/AtomicFile.h"

bool ReplaceFileWith(const char16_t* path, const std::function<bool(LFileHandle)>& writer) {
  if (!path || !path[0]) return false;
  LPlatformAtomicFile file;
  if (!file.Begin(path)) return false;
  if (!writer(file.handle())) {
    file.Abandon();
    return false;
  }
  return file.Commit();
}

bool ReplaceFileWithBytes(const char16_t* path, const void* data, uint64_t size) {
  return ReplaceFileWith(path, [&](LFileHandle handle) {
    uint64_t done = 0;
    // A write that succeeds but stores fewer bytes also counts as a failure.
    return PlatformWriteFile(handle, data, size, &done) && done == size;
  });
}
