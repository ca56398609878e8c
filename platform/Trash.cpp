#include "platform/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/KnownFolders.h"
#include "platform/NativePath.h"

namespace {

// snprintf that reports a cut result as failure.
template <typename... T>
bool Print(char* out, size_t n, const char* format, T... values) {
  int w = std::snprintf(out, n, format, values...);
  return w >= 0 && static_cast<size_t>(w) < n;
}

bool Fail(int error) {
  SetLastFileError(FileErrorFromErrno(error));
  return false;
}

// Creates a folder with mode 0700 unless it exists; true when it is a real
// folder (not a link) afterwards.
bool EnsureFolder(const char* path) {
  mkdir(path, 0700);
  struct stat st;
  return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the trash's "files" and "info" folders.
bool PrepareTrash(const char* trash) {
  char sub[kNativePathMax];
  if (!EnsureFolder(trash)) return false;
  if (!Print(sub, sizeof sub, "%s/files", trash) || !EnsureFolder(sub)) return false;
  return Print(sub, sizeof sub, "%s/info", trash) && EnsureFolder(sub);
}

// The mount point above path: the highest folder on its way up that is
// still on the same device.
void TopFolderOf(const char* path, dev_t device, char* top) {
  std::strcpy(top, path);
  for (;;) {
    char* slash = std::strrchr(top, '/');
    if (!slash) {
      top[0] = 0;
      return;
    }
    if (slash == top) {
      struct stat root;
      if (stat("/", &root) == 0 && root.st_dev == device) std::strcpy(top, "/");
      return;  // else top holds the folder just below the root
    }
    char saved = *slash;
    *slash = 0;
    struct stat st;
    if (stat(top, &st) != 0 || st.st_dev != device) {
      *slash = saved;  // the parent is elsewhere: top is the mount point
      return;
    }
  }
}

// Finds the trash folder for a file on the given device.
bool FindTrash(const char* absolutePath, dev_t device, char* trash, char* top) {
  char16_t dataHome[kNativePathMax];
  char home[kNativePathMax];
  top[0] = 0;
  if (PlatformGetUserDataHome(dataHome, kNativePathMax) && WideToNative(dataHome, home, sizeof home)) {
    struct stat st;
    if (stat(home, &st) == 0 && st.st_dev == device) {
      return Print(trash, kNativePathMax, "%s/Trash", home) && PrepareTrash(trash);
    }
  }
  TopFolderOf(absolutePath, device, top);
  if (!top[0]) return false;
  const char* sep = std::strcmp(top, "/") == 0 ? "" : "/";
  char shared[kNativePathMax];
  if (!Print(shared, sizeof shared, "%s%s.Trash", top, sep)) return false;
  const unsigned long uid = getuid();
  struct stat st;
  // A shared ".Trash" counts only when it is a real, sticky folder.
  if (lstat(shared, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
      Print(trash, kNativePathMax, "%s/%lu", shared, uid) && PrepareTrash(trash))
    return true;
  return Print(trash, kNativePathMax, "%s%s.Trash-%lu", top, sep, uid) && PrepareTrash(trash);
}

void PercentEncode(const char* text, char* out, size_t n) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t w = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && w + 4 < n; ++p) {
    unsigned char c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out[w++] = static_cast<char>(c);
    } else {
      out[w++] = '%';
      out[w++] = kHex[c >> 4];
      out[w++] = kHex[c & 15];
    }
  }
  out[w] = 0;
}

}  // namespace

bool PlatformMoveToTrash(const char16_t* path) {
  LNativePath native(path);
  if (!native.ok()) {
    SetLastFileError(native.error());
    return false;
  }
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return Fail(errno);
  // The parent folder resolved, the name kept (a link is trashed, not its target).
  char absolute[kNativePathMax];
  const char* slash = std::strrchr(native.c_str(), '/');
  const char* name = slash ? slash + 1 : native.c_str();
  if (!*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return Fail(EINVAL);
  {
    char folder[kNativePathMax];
    if (!slash) std::strcpy(folder, ".");
    else if (slash == native.c_str()) std::strcpy(folder, "/");
    else {
      std::memcpy(folder, native.c_str(), static_cast<size_t>(slash - native.c_str()));
      folder[slash - native.c_str()] = 0;
    }
    char resolved[PATH_MAX];
    if (!realpath(folder, resolved)) return Fail(errno);
    if (!Print(absolute, sizeof absolute, "%s/%s", std::strcmp(resolved, "/") == 0 ? "" : resolved, name))
      return Fail(ENAMETOOLONG);
  }
  char trash[kNativePathMax];
  char top[kNativePathMax];
  if (!FindTrash(absolute, st.st_dev, trash, top)) {
    SetLastFileError(kFileErrorAccessDenied);
    return false;
  }
  // Paths in a file system's own trash are written relative to its top.
  const char* recorded = absolute;
  size_t topLength = std::strlen(top);
  if (top[0] && std::strcmp(top, "/") != 0 && std::strncmp(absolute, top, topLength) == 0 &&
      absolute[topLength] == '/')
    recorded = absolute + topLength + 1;
  char encoded[kNativePathMax * 3];
  PercentEncode(recorded, encoded, sizeof encoded);
  char date[32];
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);

  char info[kNativePathMax];
  char target[kNativePathMax];
  for (int i = 1; i < 10000; ++i) {
    char entry[NAME_MAX + 16];
    if (i == 1) std::snprintf(entry, sizeof entry, "%s", name);
    else std::snprintf(entry, sizeof entry, "%s.%d", name, i);
    if (!Print(info, sizeof info, "%s/info/%s.trashinfo", trash, entry) ||
        !Print(target, sizeof target, "%s/files/%s", trash, entry))
      return Fail(ENAMETOOLONG);
    // The info file claims the name (O_EXCL), as the specification asks.
    int fd = open(info, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST || errno == ENAMETOOLONG) continue;
      return Fail(errno);
    }
    char body[kNativePathMax * 3 + 96];
    int length = std::snprintf(body, sizeof body, "[Trash Info]\nPath=%s\nDeletionDate=%s\n", encoded, date);
    bool written = length > 0 && write(fd, body, static_cast<size_t>(length)) == length;
    close(fd);
    struct stat existing;
    if (!written || lstat(target, &existing) == 0) {
      unlink(info);
      if (!written) return Fail(EIO);
      continue;
    }
    if (rename(native.c_str(), target) != 0) {
      int error = errno;
      unlink(info);
      return Fail(error);
    }
    SetLastFileError(kFileErrorNone);
    return true;
  }
  return Fail(EEXIST);
}
