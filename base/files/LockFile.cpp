#include "base/files/LockFile.h"

#include "base/files/Paths.h"
#include "base/text/Strings.h"

namespace {

constexpr uint64_t kLockPathMax = 258;

// path with its extension (from the last '.' after the last separator, not
// at index 0) replaced by ".lck"; false when it does not fit.
bool LockPathOf(const char16_t* path, char16_t* out) {
  uint64_t n = StrLenW(path);
  uint64_t stem = n;
  for (uint64_t i = n; i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) break;
    if (path[i - 1] == u'.' && i - 1 > 0) {
      stem = i - 1;
      break;
    }
  }
  if (stem + 4 > kLockPathMax) return false;
  for (uint64_t i = 0; i < stem; ++i) out[i] = path[i];
  const char16_t* suffix = u".lck";
  for (int i = 0; i < 5; ++i) out[stem + i] = suffix[i];
  return true;
}

}  // namespace

bool ClaimLockFile(LFileHandle* lock, const char16_t* path) {
  if (*lock != kInvalidFileHandle) PlatformCloseFile(*lock);
  *lock = kInvalidFileHandle;
  char16_t lockPath[kMaxPath];
  if (!path || !LockPathOf(path, lockPath)) return true;
  *lock = PlatformCreateFile(lockPath, kFileAccessWrite, kFileShareNone, kFileCreateAlways,
                             kFileOpenDeleteOnClose | kFileOpenNoFollow);
  return !(*lock == kInvalidFileHandle && GetLastFileError() == kFileErrorSharingViolation);
}
