/*
 * Answers questions about a file by its name, each with a fresh query or a short-lived handle, so
 * no state is kept between calls. Sizes and times come from the info query that follows links. The
 * in-use tests try to open the file for writing and read the reason when that fails.
 */
#include "base/files/FileFacts.h"

#include "base/files/FileRetry.h"
#include "base/text/Strings.h"
#include "platform/Trash.h"

namespace {

constexpr uint32_t kInUseWaitMs = 3000;

// Opens only an existing file, so testing a missing name does not create it.
bool OpenForWriteShared(const char16_t* path, LFileHandle* file) {
  *file = PlatformCreateFile(path, kFileAccessWrite, kFileShareWrite, kFileOpenExisting);
  return *file != kInvalidFileHandle;
}

}  // namespace

uint64_t GetFileSizeByName(const char16_t* path) {
  LFileInfo info;
  if (!PlatformGetFileInfoFollow(path, &info)) return 0;
  return info.size;
}

bool FileExists(const char16_t* path) {
  LFileInfo info;
  return PlatformGetFileInfo(path, &info);
}

// File times are kept in UTC and time_t counts UTC seconds, so the two
// convert directly; going through local broken-down time would shift times
// from the other side of a daylight-saving change by an hour.
time_t FileTimeToTimeT(LFileTime time) { return static_cast<time_t>(FileTimeToUnixSeconds(time)); }

void TimeTToFileTime(LFileTime* out, time_t seconds) { *out = UnixSecondsToFileTime(seconds); }

time_t GetFileCreationTimeLocal(const char16_t* path) {
  LFileInfo info;
  if (!PlatformGetFileInfoFollow(path, &info)) return 0;
  return FileTimeToTimeT(info.creationTime);
}

time_t GetFileWriteTimeLocal(const char16_t* path) {
  LFileInfo info;
  if (!PlatformGetFileInfoFollow(path, &info)) return 0;
  return FileTimeToTimeT(info.writeTime);
}

bool SetFileWriteTime(LFileTime time, const char16_t* path) {
  LFileHandle file =
      PlatformCreateFile(path, kFileAccessRead | kFileAccessWrite, kFileShareNone, kFileOpenAlways);
  if (file == kInvalidFileHandle) return false;
  // The outcome is kept so that the handle is closed on failure as well.
  bool ok = PlatformSetFileWriteTimeOf(file, time);
  PlatformCloseFile(file);
  return ok;
}

bool SetFileWriteTimeLocal(time_t seconds, const char16_t* path) {
  LFileTime time;
  TimeTToFileTime(&time, seconds);
  return SetFileWriteTime(time, path);
}

bool MoveToRecycleBin(const char16_t* path) { return PlatformMoveToTrash(path); }

bool IsFileInUse(const char16_t* path) {
  LFileHandle file;
  if (OpenForWriteShared(path, &file)) {
    PlatformCloseFile(file);
    return false;
  }
  // The error must be read before another file call can replace it. A failure for another reason,
  // such as a missing file, does not count as in use.
  return GetLastFileError() == kFileErrorSharingViolation;
}

bool IsFileInUseWaiting(const char16_t* path) {
  LFileHandle file = kInvalidFileHandle;
  // The waits are 24, 48, 96, 192, 384 and 768 ms, 1512 in all; the next, 1536, no longer fits the
  // 1488 left.
  if (RunWithFileRetries(kInUseWaitMs, [&] { return OpenForWriteShared(path, &file); })) {
    PlatformCloseFile(file);
    return false;
  }
  return GetLastFileError() == kFileErrorSharingViolation;
}

bool ResolveShortcut(char16_t* target, const char16_t* path) {
  // Cleared first, so the text is empty if the resolving fails without writing.
  target[0] = 0;
  return PlatformResolveSymlink(path, target, kMaxPath);
}
