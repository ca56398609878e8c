// Opening, deleting and moving files with bounded retries: when another
// handle holds the file (a sharing violation) the call is tried again after
// waits that double from ceil(time-out / 128) ms while they fit the time-out;
// every other error fails at once.
#pragma once

#include <cstdint>

#include "platform/File.h"

// Runs attempt() under the retry schedule; true as soon as it succeeds.
// attempt reports failure by returning false with GetLastFileError() set.
// A time-out of 0 or 1 ms means a single attempt.
template <typename Attempt>
bool RunWithFileRetries(uint32_t timeoutMs, Attempt attempt);

// The same schedule, retrying while retryable() (asked after a failure)
// answers true instead of only on sharing violations.
template <typename Attempt, typename Retryable>
bool RunWithRetriesWhile(uint32_t timeoutMs, Attempt attempt, Retryable retryable);

// CreateFile under the schedule: the handle, or kInvalidFileHandle.
LFileHandle CreateFileRetrying(const char16_t* path, uint32_t access, uint32_t share,
                               LFileDisposition disposition, uint32_t timeoutMs);
bool DeleteFileRetrying(const char16_t* path, uint32_t timeoutMs);
// Renames, replacing an existing destination; a file moving to another file
// system is copied and the original deleted.
bool MoveFileRetrying(const char16_t* from, const char16_t* to, uint32_t timeoutMs);

class LPlatformAtomicFile;
// Commits a new file over its target, waiting while a handle of ours holds
// the target (see LPlatformAtomicFile::Commit).
bool CommitAtomicFileRetrying(LPlatformAtomicFile* file, uint32_t timeoutMs);

// The waits go through a replaceable sleep so tests can run the schedule on
// a fake clock; null restores the real sleep.
using LRetrySleep = void (*)(uint32_t ms);
void SetRetrySleepForTesting(LRetrySleep sleep);
void RetrySleep(uint32_t ms);

template <typename Attempt, typename Retryable>
bool RunWithRetriesWhile(uint32_t timeoutMs, Attempt attempt, Retryable retryable) {
  uint32_t wait = (timeoutMs + 127u) / 128u;
  uint32_t budget = timeoutMs;
  for (;;) {
    if (attempt()) return true;
    if (!retryable() || budget <= wait) return false;
    RetrySleep(wait);
    budget -= wait;
    wait *= 2;
  }
}

template <typename Attempt>
bool RunWithFileRetries(uint32_t timeoutMs, Attempt attempt) {
  return RunWithRetriesWhile(timeoutMs, attempt,
                             [] { return GetLastFileError() == kFileErrorSharingViolation; });
}
