/*
 * Copies a library file into a new private folder and loads it from there. PlatformMakePluginCopy
 * fills an LPluginCopy, and PlatformLoadPluginCopy works from the descriptor kept in it, so
 * loading has to come before PlatformDiscardPluginCopy, which closes and resets it. The library
 * handle is separate from the copy and is released by PlatformUnloadPlugin.
 */
#include "platform/PluginLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/KnownFolders.h"
#include "platform/NativePath.h"

namespace {

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    // A write may take only part of the bytes, so the loop goes on with the rest; a result of 0
    // counts as failure, or it could spin forever.
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool CopyInto(int from, int to, LPluginCopyObserver observer, void* context) {
  static constexpr size_t kPiece = 65536;
  uint8_t* piece = static_cast<uint8_t*>(std::malloc(kPiece));
  if (!piece) return false;
  bool ok = true;
  for (;;) {
    ssize_t n = read(from, piece, kPiece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    // The observer sees a piece before it is written, so what it gathered describes the copy only
    // if the whole call succeeds.
    if (observer) observer(context, piece, static_cast<size_t>(n));
    if (!WriteAll(to, piece, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  std::free(piece);
  return ok;
}

}  // namespace

bool PlatformMakePluginCopy(const char* sourcePath, LPluginCopy* copy, LPluginCopyObserver observer,
                            void* context) {
  *copy = LPluginCopy{};
  if (!sourcePath || !sourcePath[0]) return false;
  int source = open(sourcePath, O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  struct stat facts;
  if (fstat(source, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    close(source);
    return false;
  }
  char16_t tempWide[4096];
  char temp[4096];
  if (!PlatformGetTempFolder(tempWide, 4096) || !WideToNative(tempWide, temp, sizeof temp)) {
    close(source);
    return false;
  }
  size_t length = std::strlen(temp);
  while (length > 1 && temp[length - 1] == '/') temp[--length] = 0;
  // A result as large as the buffer means the name was cut. mkdtemp replaces the X's in place,
  // leaving the real folder name in copy->folder.
  if (std::snprintf(copy->folder, sizeof copy->folder, "%s/rdv-plugin-XXXXXX", temp) >=
          static_cast<int>(sizeof copy->folder) ||
      !mkdtemp(copy->folder)) {
    close(source);
    *copy = LPluginCopy{};
    return false;
  }
  std::snprintf(copy->path, sizeof copy->path, "%s/module.so", copy->folder);
  copy->fd = open(copy->path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  bool ok = copy->fd >= 0 && CopyInto(source, copy->fd, observer, context);
  close(source);
  if (!ok) {
    // Also works on a half-made copy: an fd of -1 is not closed.
    PlatformDiscardPluginCopy(copy);
    return false;
  }
  return true;
}

void* PlatformLoadPluginCopy(const LPluginCopy& copy) {
  if (copy.fd < 0) return nullptr;
  char byDescriptor[64];
  // Descriptor 7 gives "/proc/self/fd/7", which names the open file itself, whatever copy->path
  // points to by now.
  std::snprintf(byDescriptor, sizeof byDescriptor, "/proc/self/fd/%d", copy.fd);
  return dlopen(byDescriptor, RTLD_NOW | RTLD_LOCAL);
}

void PlatformDiscardPluginCopy(LPluginCopy* copy) {
  if (copy->fd >= 0) close(copy->fd);
  if (copy->path[0]) unlink(copy->path);
  // rmdir removes only an empty folder, so the file has to go first.
  if (copy->folder[0]) rmdir(copy->folder);
  *copy = LPluginCopy{};
}

void PlatformUnloadPlugin(void* library) {
  if (library) dlclose(library);
}

void* PlatformPluginSymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

void PlatformSetEnvironmentVariable(const char* name, const char* value) { setenv(name, value, 1); }
