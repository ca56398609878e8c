/*
 * Puts the open, delete, move and commit calls under the retry schedule of the header, each as a
 * small attempt it can repeat. The waits pass through RetrySleep, where a test can replace the
 * real sleep.
 */
#include "base/files/FileRetry.h"

#include <atomic>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/Thread.h"

namespace {

std::atomic<LRetrySleep> sleepHook{nullptr};

}  // namespace

void SetRetrySleepForTesting(LRetrySleep sleep) { sleepHook.store(sleep); }

void RetrySleep(uint32_t ms) {
  // Loaded once, so the hook tested is the hook called even if another thread changes it.
  LRetrySleep hook = sleepHook.load();
  if (hook) hook(ms);
  else PlatformSleep(ms);
}

LFileHandle CreateFileRetrying(const char16_t* path, uint32_t access, uint32_t share,
                               LFileDisposition disposition, uint32_t timeoutMs) {
  LFileHandle file = kInvalidFileHandle;
  // The result is not needed: after a failed last attempt the handle is itself the invalid one.
  RunWithFileRetries(timeoutMs, [&] {
    file = PlatformCreateFile(path, access, share, disposition);
    return file != kInvalidFileHandle;
  });
  return file;
}

bool DeleteFileRetrying(const char16_t* path, uint32_t timeoutMs) {
  return RunWithFileRetries(timeoutMs, [&] { return PlatformDeleteFile(path); });
}

bool MoveFileRetrying(const char16_t* from, const char16_t* to, uint32_t timeoutMs) {
  return RunWithFileRetries(timeoutMs, [&] { return PlatformMoveFile(from, to); });
}

// Each attempt commits the same object, so the data is not written again.
bool CommitAtomicFileRetrying(LPlatformAtomicFile* file, uint32_t timeoutMs) {
  return RunWithFileRetries(timeoutMs, [&] { return file->Commit(); });
}
