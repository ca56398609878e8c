#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/FileShareLocks.h"

namespace {

std::atomic<uint32_t> siblingCounter{0};

bool Fail(int error) {
  SetLastFileError(FileErrorFromErrno(error));
  return false;
}

// Makes the rename itself durable.
void FlushFolderOf(const char* path) {
  char folder[kNativePathMax];
  const char* slash = std::strrchr(path, '/');
  if (!slash) {
    std::strcpy(folder, ".");
  } else if (slash == path) {
    std::strcpy(folder, "/");
  } else {
    size_t n = static_cast<size_t>(slash - path);
    std::memcpy(folder, path, n);
    folder[n] = 0;
  }
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

bool LPlatformAtomicFile::Begin(const char16_t* path, bool privateFile) {
  LNativePath native(path);
  if (!native.ok()) {
    SetLastFileError(native.error());
    return false;
  }
  return BeginNative(native.c_str(), privateFile);
}

bool LPlatformAtomicFile::BeginNative(const char* target, bool privateFile) {
  Abandon();
  pending_ = closed_ = false;
  if (std::strlen(target) >= kNativePathMax) {
    SetLastFileError(kFileErrorNameTooLong);
    return false;
  }
  std::strcpy(target_, target);
  struct stat st;
  bool exists = lstat(target_, &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (!realpath(target_, resolved)) return Fail(errno);
    std::strcpy(target_, resolved);
    exists = stat(target_, &st) == 0;
  }
  if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR);

  const char* slash = std::strrchr(target_, '/');
  size_t folderLength = slash ? static_cast<size_t>(slash - target_ + 1) : 0;
  const mode_t mode = privateFile ? 0600 : 0666;
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint32_t n = siblingCounter.fetch_add(1);
    int written = std::snprintf(temp_, sizeof temp_, "%.*s.~rdv%ld-%u.tmp", static_cast<int>(folderLength),
                                target_, static_cast<long>(getpid()), n);
    if (written < 0 || static_cast<size_t>(written) >= sizeof temp_) {
      temp_[0] = 0;
      SetLastFileError(kFileErrorNameTooLong);
      return false;
    }
    int fd = open(temp_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      int error = errno;
      temp_[0] = 0;
      return Fail(error);
    }
    if (exists) fchmod(fd, st.st_mode & 07777);
    file_ = fd;
    pending_ = true;
    SetLastFileError(kFileErrorNone);
    return true;
  }
  temp_[0] = 0;
  return Fail(EEXIST);
}

bool LPlatformAtomicFile::Commit() {
  if (!pending_) {
    SetLastFileError(kFileErrorInvalidHandle);
    return false;
  }
  if (!closed_) {
    if (fsync(file_) != 0) {
      int error = errno;
      Abandon();
      return Fail(error);
    }
    int r = close(file_);
    file_ = kInvalidFileHandle;
    closed_ = true;
    if (r != 0 && errno != EINTR) {
      int error = errno;
      Abandon();
      return Fail(error);
    }
  }
  if (IsDeleteDenied(target_)) {
    SetLastFileError(kFileErrorSharingViolation);
    return false;
  }
  if (rename(temp_, target_) != 0) {
    int error = errno;
    Abandon();
    return Fail(error);
  }
  pending_ = false;
  temp_[0] = 0;
  FlushFolderOf(target_);
  SetLastFileError(kFileErrorNone);
  return true;
}

void LPlatformAtomicFile::Abandon() {
  if (file_ != kInvalidFileHandle) {
    close(file_);
    file_ = kInvalidFileHandle;
  }
  if (pending_) {
    unlink(temp_);
    pending_ = false;
  }
  closed_ = false;
  temp_[0] = 0;
}
