#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/FileShareLocks.h"
#include "platform/NativePath.h"

namespace {

bool Fail(int error) {
  SetLastFileError(FileErrorFromErrno(error));
  return false;
}

// The most one system call moves.
constexpr uint64_t kMaxPiece = 0x40000000;

// Handles opened with kFileOpenDeleteOnClose and the names they remove. A
// small fixed table: only lock files use the flag.
struct DeleteOnCloseEntry {
  int fd = -1;
  char path[kNativePathMax];
};
constexpr int kDeleteOnCloseSlots = 64;
DeleteOnCloseEntry deleteOnClose[kDeleteOnCloseSlots];
std::mutex deleteOnCloseLock;
std::atomic<int> deleteOnCloseCount{0};  // lets ordinary closes skip the table

bool RememberDeleteOnClose(int fd, const char* path) {
  std::lock_guard<std::mutex> hold(deleteOnCloseLock);
  for (DeleteOnCloseEntry& e : deleteOnClose) {
    if (e.fd == -1) {
      e.fd = fd;
      std::strcpy(e.path, path);
      deleteOnCloseCount.fetch_add(1);
      return true;
    }
  }
  return false;
}

// Removes the name of a delete-on-close handle while its locks are still
// held, so a waiting claimer never locks a name that is about to vanish.
void ForgetDeleteOnClose(int fd) {
  if (deleteOnCloseCount.load() == 0) return;
  std::lock_guard<std::mutex> hold(deleteOnCloseLock);
  for (DeleteOnCloseEntry& e : deleteOnClose) {
    if (e.fd == fd) {
      struct stat byHandle, byName;
      if (fstat(fd, &byHandle) == 0 && lstat(e.path, &byName) == 0 &&
          byHandle.st_dev == byName.st_dev && byHandle.st_ino == byName.st_ino)
        unlink(e.path);
      e.fd = -1;
      deleteOnCloseCount.fetch_sub(1);
      return;
    }
  }
}

int OpenFlags(uint32_t access, LFileDisposition disposition, uint32_t flags) {
  // Non-blocking only for the open itself, so a named pipe cannot hang it.
  int f = O_CLOEXEC | O_NONBLOCK;
  f |= (access & kFileAccessWrite) ? O_RDWR : O_RDONLY;
  switch (disposition) {
    case kFileCreateNew: f |= O_CREAT | O_EXCL; break;
    case kFileCreateAlways:
    case kFileOpenAlways: f |= O_CREAT; break;
    case kFileOpenExisting:
    case kFileTruncateExisting: break;
  }
  if (flags & kFileOpenNoFollow) f |= O_NOFOLLOW;
  return f;
}

bool SameFile(int fd, const char* path) {
  struct stat byHandle, byName;
  return fstat(fd, &byHandle) == 0 && lstat(path, &byName) == 0 &&
         byHandle.st_dev == byName.st_dev && byHandle.st_ino == byName.st_ino;
}

}  // namespace

LFileHandle PlatformCreateFile(const char16_t* path, uint32_t access, uint32_t share,
                               LFileDisposition disposition, uint32_t flags) {
  LNativePath native(path);
  if (!native.ok()) {
    SetLastFileError(native.error());
    return kInvalidFileHandle;
  }
  if (disposition < kFileCreateNew || disposition > kFileTruncateExisting ||
      (disposition == kFileTruncateExisting && !(access & kFileAccessWrite))) {
    SetLastFileError(kFileErrorInvalidParameter);
    return kInvalidFileHandle;
  }
  const mode_t mode = (flags & kFileOpenPrivate) ? 0600 : 0666;
  // A lock file may be removed by its holder between our open and our lock;
  // then the name leads elsewhere and the open starts again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = open(native.c_str(), OpenFlags(access, disposition, flags), mode);
    if (fd < 0 && errno == EACCES && (access == kFileAccessWrite)) {
      // Write-only access to a file we may not read: open for writing alone
      // (such a handle cannot take part in the sharing rules, see the locks).
      fd = open(native.c_str(), (OpenFlags(access, disposition, flags) & ~O_RDWR) | O_WRONLY, mode);
    }
    if (fd < 0) {
      Fail(errno);
      return kInvalidFileHandle;
    }
    // Folders, pipes and sockets are no files to read or write.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
      int error = fstat(fd, &st) != 0 ? errno : EACCES;
      close(fd);
      Fail(error);
      return kInvalidFileHandle;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!TakeShareLocks(fd, access, share)) {
      close(fd);
      SetLastFileError(kFileErrorSharingViolation);
      return kInvalidFileHandle;
    }
    if ((flags & kFileOpenDeleteOnClose) && !SameFile(fd, native.c_str())) {
      close(fd);
      continue;
    }
    if ((disposition == kFileCreateAlways || disposition == kFileTruncateExisting) && st.st_size != 0 &&
        ftruncate(fd, 0) != 0) {
      int error = errno;
      close(fd);
      Fail(error);
      return kInvalidFileHandle;
    }
    if ((flags & kFileOpenDeleteOnClose) && !RememberDeleteOnClose(fd, native.c_str())) {
      close(fd);
      SetLastFileError(kFileErrorTooManyOpenFiles);
      return kInvalidFileHandle;
    }
    SetLastFileError(kFileErrorNone);
    return fd;
  }
  SetLastFileError(kFileErrorSharingViolation);
  return kInvalidFileHandle;
}

bool PlatformCloseFile(LFileHandle file) {
  if (file < 0) {
    SetLastFileError(kFileErrorInvalidHandle);
    return false;
  }
  ForgetDeleteOnClose(file);
  if (close(file) != 0 && errno != EINTR) return Fail(errno);
  return true;
}

namespace {

// Repeats a read or write call until n bytes have moved, a read meets the
// end of the file, or the call fails. call(offset, piece) moves up to piece
// bytes at offset from the start of the request.
template <typename Call>
bool Repeat(uint64_t n, uint64_t* done, Call call) {
  uint64_t total = 0;
  while (total < n) {
    uint64_t piece = n - total < kMaxPiece ? n - total : kMaxPiece;
    ssize_t r = call(total, piece);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      return Fail(errno);
    }
    if (r == 0) break;
    total += static_cast<uint64_t>(r);
  }
  if (done) *done = total;
  return true;
}

}  // namespace

bool PlatformReadFile(LFileHandle file, void* buffer, uint64_t n, uint64_t* done) {
  char* p = static_cast<char*>(buffer);
  return Repeat(n, done, [&](uint64_t at, uint64_t piece) { return read(file, p + at, piece); });
}

bool PlatformWriteFile(LFileHandle file, const void* data, uint64_t n, uint64_t* done) {
  const char* p = static_cast<const char*>(data);
  return Repeat(n, done, [&](uint64_t at, uint64_t piece) { return write(file, p + at, piece); });
}

bool PlatformReadFileAt(LFileHandle file, void* buffer, uint64_t n, uint64_t offset, uint64_t* done) {
  char* p = static_cast<char*>(buffer);
  return Repeat(n, done, [&](uint64_t at, uint64_t piece) {
    return pread(file, p + at, piece, static_cast<off_t>(offset + at));
  });
}

bool PlatformWriteFileAt(LFileHandle file, const void* data, uint64_t n, uint64_t offset,
                         uint64_t* done) {
  const char* p = static_cast<const char*>(data);
  return Repeat(n, done, [&](uint64_t at, uint64_t piece) {
    return pwrite(file, p + at, piece, static_cast<off_t>(offset + at));
  });
}

bool PlatformSeekFile(LFileHandle file, int64_t distance, LSeekOrigin origin, uint64_t* position) {
  int whence = origin == kSeekBegin ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : SEEK_END;
  if (origin > kSeekEnd) {
    SetLastFileError(kFileErrorInvalidParameter);
    return false;
  }
  off_t r = lseek(file, static_cast<off_t>(distance), whence);
  if (r < 0) return Fail(errno);
  if (position) *position = static_cast<uint64_t>(r);
  return true;
}

bool PlatformGetFileSizeOf(LFileHandle file, uint64_t* size) {
  struct stat st;
  if (fstat(file, &st) != 0) return Fail(errno);
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool PlatformSetFileSize(LFileHandle file, uint64_t size) {
  if (size > static_cast<uint64_t>(INT64_MAX)) {
    SetLastFileError(kFileErrorInvalidParameter);
    return false;
  }
  if (ftruncate(file, static_cast<off_t>(size)) != 0) return Fail(errno);
  return true;
}

bool PlatformFlushFile(LFileHandle file) {
  if (fsync(file) != 0) return Fail(errno);
  return true;
}
