#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/FileShareLocks.h"
#include "platform/NativePath.h"

namespace {

bool Fail(int error) {
  SetLastFileError(FileErrorFromErrno(error));
  return false;
}

bool Refuse(const LNativePath& native) {
  SetLastFileError(native.error());
  return false;
}

LFileTime FromTimespec(int64_t seconds, int64_t nanoseconds) {
  LFileTime t;
  int64_t ticks = (seconds + kFileTimeUnixEpochSeconds) * 10000000 + nanoseconds / 100;
  t.ticks = ticks > 0 ? static_cast<uint64_t>(ticks) : 0;
  return t;
}

LFileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return kFileKindFile;
  if (S_ISDIR(mode)) return kFileKindFolder;
  if (S_ISLNK(mode)) return kFileKindSymlink;
  return kFileKindOther;
}

// statx gives the birth time where the file system records one; without it
// the creation time falls back to the modification time.
bool StatAt(int dirfd, const char* path, int flags, LFileInfo* info) {
  struct statx sx;
  if (statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    int error = errno;
    *info = LFileInfo();
    return Fail(error);
  }
  info->kind = KindOf(sx.stx_mode);
  info->size = sx.stx_size;
  info->writeTime = FromTimespec(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  info->creationTime = (sx.stx_mask & STATX_BTIME) ? FromTimespec(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                                    : info->writeTime;
  info->readOnly = !(sx.stx_mode & S_IWUSR);
  info->device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  info->inode = sx.stx_ino;
  SetLastFileError(kFileErrorNone);
  return true;
}

// Moves the bytes of one descriptor to another from their current positions.
bool CopyDescriptor(int from, int to) {
  for (;;) {
    ssize_t n = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
    return Fail(errno);
  }
  char buffer[65536];
  for (;;) {
    ssize_t r = read(from, buffer, sizeof buffer);
    if (r == 0) return true;
    if (r < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    for (ssize_t done = 0; done < r;) {
      ssize_t w = write(to, buffer + done, static_cast<size_t>(r - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return Fail(errno);
      }
      done += w;
    }
  }
}

bool CopyNative(const char16_t* fromPath, const char* to, bool failIfExists) {
  LFileHandle from = PlatformCreateFile(fromPath, kFileAccessRead, kFileShareRead, kFileOpenExisting);
  if (from == kInvalidFileHandle) return false;
  struct stat source, target;
  if (fstat(from, &source) != 0) {
    int error = errno;
    PlatformCloseFile(from);
    return Fail(error);
  }
  if (stat(to, &target) == 0) {
    if (source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
      PlatformCloseFile(from);  // a copy onto itself would empty the file
      SetLastFileError(kFileErrorAccessDenied);
      return false;
    }
    if (failIfExists) {
      PlatformCloseFile(from);
      SetLastFileError(kFileErrorExists);
      return false;
    }
  }
  LPlatformAtomicFile out;
  if (!out.BeginNative(to, false)) {
    LFileError error = GetLastFileError();
    PlatformCloseFile(from);
    SetLastFileError(error);
    return false;
  }
  bool ok = CopyDescriptor(from, out.handle());
  if (ok) {
    fchmod(out.handle(), source.st_mode & 07777);
    struct timespec times[2] = {source.st_atim, source.st_mtim};
    futimens(out.handle(), times);
  }
  LFileError error = GetLastFileError();
  PlatformCloseFile(from);
  if (!ok) {
    SetLastFileError(error);
    return false;
  }
  return out.Commit();
}

}  // namespace

bool PlatformGetFileInfo(const char16_t* path, LFileInfo* info) {
  LNativePath native(path);
  if (!native.ok()) {
    *info = LFileInfo();
    return Refuse(native);
  }
  return StatAt(AT_FDCWD, native.c_str(), AT_SYMLINK_NOFOLLOW, info);
}

bool PlatformGetFileInfoFollow(const char16_t* path, LFileInfo* info) {
  LNativePath native(path);
  if (!native.ok()) {
    *info = LFileInfo();
    return Refuse(native);
  }
  return StatAt(AT_FDCWD, native.c_str(), 0, info);
}

bool PlatformGetFileInfoOf(LFileHandle file, LFileInfo* info) {
  return StatAt(file, "", AT_EMPTY_PATH, info);
}

bool PlatformSetFileWriteTimeOf(LFileHandle file, LFileTime time) {
  int64_t hundreds = static_cast<int64_t>(time.ticks % 10000000);
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(FileTimeToUnixSeconds(time));
  times[1].tv_nsec = static_cast<long>(hundreds * 100);
  if (futimens(file, times) != 0) return Fail(errno);
  return true;
}

bool PlatformSetFileWritable(const char16_t* path) {
  LNativePath native(path);
  if (!native.ok()) return Refuse(native);
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return Fail(errno);
  if (S_ISLNK(st.st_mode)) return true;  // links carry no permissions of their own
  const mode_t wanted = S_ISDIR(st.st_mode) ? S_IRWXU : S_IWUSR;
  if ((st.st_mode & wanted) == wanted) return true;
  if (chmod(native.c_str(), (st.st_mode & 07777) | wanted) != 0) return Fail(errno);
  return true;
}

bool PlatformDeleteFile(const char16_t* path) {
  LNativePath native(path);
  if (!native.ok()) return Refuse(native);
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) return Fail(EACCES);
  if (S_ISREG(st.st_mode) && IsDeleteDenied(native.c_str())) {
    SetLastFileError(kFileErrorSharingViolation);
    return false;
  }
  if (unlink(native.c_str()) != 0) return Fail(errno);
  SetLastFileError(kFileErrorNone);
  return true;
}

bool PlatformMoveFile(const char16_t* from, const char16_t* to) {
  LNativePath source(from);
  if (!source.ok()) return Refuse(source);
  LNativePath target(to);
  if (!target.ok()) return Refuse(target);
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) return Fail(errno);
  if (S_ISREG(st.st_mode) && IsDeleteDenied(source.c_str())) {
    SetLastFileError(kFileErrorSharingViolation);
    return false;
  }
  if (IsDeleteDenied(target.c_str())) {
    SetLastFileError(kFileErrorSharingViolation);
    return false;
  }
  if (rename(source.c_str(), target.c_str()) == 0) {
    SetLastFileError(kFileErrorNone);
    return true;
  }
  if (errno != EXDEV) return Fail(errno);
  if (!S_ISREG(st.st_mode)) return Fail(EXDEV);  // only files are carried across
  if (!CopyNative(from, target.c_str(), false)) return false;
  if (unlink(source.c_str()) != 0) return Fail(errno);
  SetLastFileError(kFileErrorNone);
  return true;
}

bool PlatformCopyFile(const char16_t* from, const char16_t* to, bool failIfExists) {
  LNativePath target(to);
  if (!target.ok()) return Refuse(target);
  return CopyNative(from, target.c_str(), failIfExists);
}

bool PlatformCreateFolder(const char16_t* path, bool privateFolder) {
  LNativePath native(path);
  if (!native.ok()) return Refuse(native);
  if (mkdir(native.c_str(), privateFolder ? 0700 : 0777) != 0) return Fail(errno);
  SetLastFileError(kFileErrorNone);
  return true;
}

bool PlatformRemoveFolder(const char16_t* path) {
  LNativePath native(path);
  if (!native.ok()) return Refuse(native);
  if (rmdir(native.c_str()) != 0) return Fail(errno);
  SetLastFileError(kFileErrorNone);
  return true;
}

bool PlatformResolveSymlink(const char16_t* path, char16_t* out, size_t n) {
  if (out && n) out[0] = 0;
  LNativePath native(path);
  if (!native.ok()) return Refuse(native);
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return Fail(errno);
  if (!S_ISLNK(st.st_mode)) return Fail(EINVAL);
  char resolved[PATH_MAX];
  if (!realpath(native.c_str(), resolved)) return Fail(errno);
  if (!NativeToWide(resolved, out, n)) {
    SetLastFileError(kFileErrorNameTooLong);
    return false;
  }
  return true;
}

bool PlatformCanonicalPath(const char16_t* path, char16_t* out, size_t n) {
  if (out && n) out[0] = 0;
  LNativePath native(path);
  if (!native.ok()) return Refuse(native);
  char resolved[PATH_MAX];
  if (!realpath(native.c_str(), resolved)) return Fail(errno);
  if (!NativeToWide(resolved, out, n)) {
    SetLastFileError(kFileErrorNameTooLong);
    return false;
  }
  return true;
}

bool PlatformGetWorkingFolder(char16_t* out, size_t n) {
  if (out && n) out[0] = 0;
  char folder[PATH_MAX];
  if (!getcwd(folder, sizeof folder)) return Fail(errno);
  if (!NativeToWide(folder, out, n)) {
    SetLastFileError(kFileErrorNameTooLong);
    return false;
  }
  SetLastFileError(kFileErrorNone);
  return true;
}

bool PlatformReadSymlink(const char16_t* path, char16_t* out, size_t n) {
  if (out && n) out[0] = 0;
  LNativePath native(path);
  if (!native.ok()) return Refuse(native);
  char target[PATH_MAX];
  ssize_t length = readlink(native.c_str(), target, sizeof target);
  if (length < 0) return Fail(errno);
  if (static_cast<size_t>(length) >= sizeof target || !NativeToWideN(target, static_cast<size_t>(length), out, n)) {
    SetLastFileError(kFileErrorNameTooLong);
    return false;
  }
  SetLastFileError(kFileErrorNone);
  return true;
}

LFolderReader::~LFolderReader() { Close(); }

bool LFolderReader::Open(const char16_t* folder) {
  Close();
  LNativePath native(folder);
  if (!native.ok()) return Refuse(native);
  int fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  DIR* dir = fdopendir(fd);
  if (!dir) {
    int error = errno;
    close(fd);
    return Fail(error);
  }
  dir_ = dir;
  return true;
}

bool LFolderReader::Next(LFolderEntry* entry) {
  DIR* dir = static_cast<DIR*>(dir_);
  if (!dir) return false;
  for (;;) {
    errno = 0;
    struct dirent* d = readdir(dir);
    if (!d) {
      SetLastFileError(FileErrorFromErrno(errno));
      return false;
    }
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    if (!NativeToWide(d->d_name, entry->name, kFolderEntryNameMax)) continue;
    if (!StatAt(dirfd(dir), d->d_name, AT_SYMLINK_NOFOLLOW, &entry->info)) continue;  // gone meanwhile
    return true;
  }
}

void LFolderReader::Close() {
  if (dir_) closedir(static_cast<DIR*>(dir_));
  dir_ = nullptr;
}

int64_t FileTimeToUnixSeconds(LFileTime time) {
  return static_cast<int64_t>(time.ticks / 10000000) - kFileTimeUnixEpochSeconds;
}

LFileTime UnixSecondsToFileTime(int64_t seconds) { return FromTimespec(seconds, 0); }
