/*
 * Finds the per-user data folder and a private temporary folder from environment variables, with
 * the password database and /tmp as fallbacks, and hands both back as wide strings. The temporary
 * folder is checked for owner and mode on every call. When the usual name fails that check,
 * callers share one mkdtemp folder, kept in a static buffer under a mutex.
 */
#include "platform/KnownFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Internal.h"
#include "platform/NativePath.h"

namespace {

// The result may point into buffer, so buffer must live as long as it is used. An empty or
// relative HOME counts as unset.
const char* HomeFolder(char* buffer, size_t n) {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer, n, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return nullptr;
}

std::mutex fallbackLock;
char fallbackFolder[kNativePathMax];

}  // namespace

bool IsPrivateFolder(const char* path) {
  struct stat st;
  // lstat does not follow links, so a symlink under the name fails the folder test.
  if (lstat(path, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(path, 0700) != 0) return false;
  return true;
}

bool PlatformGetUserDataHome(char16_t* out, size_t n) {
  if (out && n) out[0] = 0;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return NativeToWide(xdg, out, n);
  char buffer[4096];
  const char* home = HomeFolder(buffer, sizeof buffer);
  if (!home) return false;
  char path[kNativePathMax];
  // A home of "/" becomes an empty prefix, giving "/.local/share" and not "//.local/share".
  int w = std::snprintf(path, sizeof path, "%s/.local/share", std::strcmp(home, "/") == 0 ? "" : home);
  if (w < 0 || static_cast<size_t>(w) >= sizeof path) return false;
  return NativeToWide(path, out, n);
}

bool PlatformGetTempFolder(char16_t* out, size_t n) {
  if (out && n) out[0] = 0;
  const char* base = std::getenv("TMPDIR");
  if (!base || base[0] != '/') base = "/tmp";
  size_t baseLength = std::strlen(base);
  while (baseLength > 1 && base[baseLength - 1] == '/') --baseLength;
  char path[kNativePathMax];
  int w = std::snprintf(path, sizeof path, "%.*s/roduvido-%lu", static_cast<int>(baseLength), base,
                        static_cast<unsigned long>(geteuid()));
  if (w < 0 || static_cast<size_t>(w) + 1 >= sizeof path) return false;
  // The result is ignored: mkdir also fails when the folder exists already, and the check below
  // decides either way.
  mkdir(path, 0700);
  if (!IsPrivateFolder(path)) {
    // Someone else holds the name: never use it, take a fresh folder instead.
    std::lock_guard<std::mutex> hold(fallbackLock);
    if (!fallbackFolder[0] || !IsPrivateFolder(fallbackFolder)) {
      int w = std::snprintf(fallbackFolder, sizeof fallbackFolder, "%s-XXXXXX", path);
      if (w < 0 || static_cast<size_t>(w) >= sizeof fallbackFolder || !mkdtemp(fallbackFolder)) {
        fallbackFolder[0] = 0;
        return false;
      }
    }
    std::strcpy(path, fallbackFolder);
  }
  std::strcat(path, "/");
  return NativeToWide(path, out, n);
}
