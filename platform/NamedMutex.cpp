#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/FileError.h"
#include "platform/NativePath.h"
#include "platform/RuntimeFolder.h"

int PlatformOpenNamedMutex(const char16_t* name, uint32_t* error) {
  char path[kNativePathMax];
  if (!PlatformRuntimeObjectPath(name, ".lock", path, sizeof path)) {
    if (error) *error = name && *name ? kFileErrorPathNotFound : kFileErrorInvalidName;
    return -1;
  }
  int fd;
  do {
    fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error) *error = FileErrorFromErrno(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    if (error) *error = kFileErrorAccessDenied;
    return -1;
  }
  if (error) *error = kFileErrorNone;
  return fd;
}

LNamedMutexTry PlatformTryLockNamedMutex(int mutex) {
  if (mutex < 0) return kNamedMutexFailed;
  int r;
  do {
    r = flock(mutex, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) return errno == EWOULDBLOCK ? kNamedMutexBusy : kNamedMutexFailed;
  // A holder writes its process id and empties the file when it releases;
  // text left behind means the last holder never released.
  struct stat st;
  bool abandoned = fstat(mutex, &st) == 0 && st.st_size > 0;
  char text[32];
  int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
  if (ftruncate(mutex, 0) != 0 || pwrite(mutex, text, static_cast<size_t>(n), 0) != n) {
    // Without the mark a crash could not be told from a release; still ours.
  }
  return abandoned ? kNamedMutexAbandoned : kNamedMutexTaken;
}

void PlatformReleaseNamedMutex(int mutex) {
  if (mutex < 0) return;
  if (ftruncate(mutex, 0) != 0) {
    // The next owner will read this release as abandoned; nothing else to do.
  }
  flock(mutex, LOCK_UN);
}

void PlatformCloseNamedMutex(int mutex) {
  if (mutex >= 0) close(mutex);
}
