#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/FileShareLocks.h"

namespace {

// Names start at a point of their own in every run: a process id that
// repeats (a program in its own PID namespace) must not meet the names an
// earlier, killed run left behind.
uint32_t MixedClockNumber() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t mixed = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(now.tv_sec) ^
                   (static_cast<uint64_t>(getpid()) << 20);
  clock_gettime(CLOCK_REALTIME, &now);
  mixed ^= static_cast<uint64_t>(now.tv_nsec) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<uint32_t>(mixed >> 32);
}

uint32_t FirstSiblingNumber() {
  static const uint32_t first = MixedClockNumber();
  return first;
}

std::atomic<uint32_t>& SiblingCounter() {
  static std::atomic<uint32_t> counter{FirstSiblingNumber()};
  return counter;
}

// ".~rdv<pid>-<n>.tmp": false for any other name.
bool ParseSiblingName(const char* name, long* pid, uint32_t* number) {
  if (std::strncmp(name, ".~rdv", 5) != 0) return false;
  const char* at = name + 5;
  uint64_t value = 0;
  int digits = 0;
  for (; *at >= '0' && *at <= '9' && digits < 10; ++at, ++digits) value = value * 10 + static_cast<uint64_t>(*at - '0');
  if (digits == 0 || *at++ != '-') return false;
  *pid = static_cast<long>(value);
  value = 0;
  digits = 0;
  for (; *at >= '0' && *at <= '9' && digits < 10; ++at, ++digits) value = value * 10 + static_cast<uint64_t>(*at - '0');
  if (digits == 0 || value > UINT32_MAX || std::strcmp(at, ".tmp") != 0) return false;
  *number = static_cast<uint32_t>(value);
  return true;
}

// A name this run of the program handed out: its writer may be at work.
bool IssuedThisRun(uint32_t number) {
  return number - FirstSiblingNumber() < SiblingCounter().load() - FirstSiblingNumber();
}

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
    uint32_t n = SiblingCounter().fetch_add(1);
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
    // The lock belongs to the open file, which the second handle keeps open
    // past the close of the first, through the rename. A folder without
    // locks gets none: then no cleaner takes the file either.
    flock(fd, LOCK_EX | LOCK_NB);
    holder_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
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
  ReleaseHolder();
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
  ReleaseHolder();
  closed_ = false;
  temp_[0] = 0;
}

void LPlatformAtomicFile::ReleaseHolder() {
  if (holder_ >= 0) close(holder_);
  holder_ = -1;
}

int32_t RemoveStaleAtomicFiles(const char16_t* path) {
  LNativePath native(path);
  if (!native.ok()) return 0;
  char folder[kNativePathMax];
  const char* slash = std::strrchr(native.c_str(), '/');
  if (!slash) {
    std::strcpy(folder, ".");
  } else if (slash == native.c_str()) {
    std::strcpy(folder, "/");
  } else {
    const size_t n = static_cast<size_t>(slash - native.c_str());
    std::memcpy(folder, native.c_str(), n);
    folder[n] = 0;
  }
  const int folderFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return 0;
  DIR* dir = fdopendir(folderFd);
  if (!dir) {
    close(folderFd);
    return 0;
  }
  const long self = static_cast<long>(getpid());
  int32_t removed = 0;
  while (const dirent* entry = readdir(dir)) {
    long pid = 0;
    uint32_t number = 0;
    if (!ParseSiblingName(entry->d_name, &pid, &number)) continue;
    // Names of this run may be in use; a writer of another process that
    // still runs is left alone even when its file carries no lock.
    if (pid == self ? IssuedThisRun(number)
                    : pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH))
      continue;
    struct stat named;
    if (fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) continue;
    const int fd = openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // Only a regular file, and still the one the name gives, is deleted;
    // its lock, held meanwhile, tells that no writer has it (a writer in
    // another PID namespace).
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == named.st_ino && st.st_dev == named.st_dev &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == st.st_ino && named.st_dev == st.st_dev && unlinkat(folderFd, entry->d_name, 0) == 0)
      ++removed;
    close(fd);
  }
  closedir(dir);
  return removed;
}
