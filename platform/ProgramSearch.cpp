/*
 * Turns a bare program name into a full path by trying it in each absolute PATH folder in turn.
 * The wide version converts the name, runs the native search and converts the hit back; success
 * needs all three.
 */
#include "platform/ProgramSearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/NativePath.h"

bool PlatformFindProgramNative(const char* name, char* out, size_t n) {
  if (!name || !*name || std::strchr(name, '/') || !out || n == 0) return false;
  out[0] = 0;
  const char* path = std::getenv("PATH");
  // An unset and an empty PATH both fall back to this list.
  if (!path || !*path) path = "/usr/local/bin:/usr/bin:/bin";
  const size_t nameLength = std::strlen(name);
  for (const char* entry = path; *entry;) {
    const char* end = std::strchr(entry, ':');
    size_t length = end ? static_cast<size_t>(end - entry) : std::strlen(entry);
    // Only absolute folders: an empty or relative entry means the working
    // folder, which must never decide what runs.
    if (length > 0 && entry[0] == '/' && length + 1 + nameLength < n) {
      std::memcpy(out, entry, length);
      out[length] = '/';
      std::memcpy(out + length + 1, name, nameLength + 1);
      struct stat st;
      // The regular-file test matters because folders usually carry execute permission too.
      if (stat(out, &st) == 0 && S_ISREG(st.st_mode) && access(out, X_OK) == 0) return true;
    }
    if (!end) break;
    entry = end + 1;
  }
  // Wipes the last candidate tried, so a failed search leaves an empty string.
  out[0] = 0;
  return false;
}

bool PlatformFindProgram(const char16_t* name, char16_t* out, size_t n) {
  char nativeName[256];
  char found[kNativePathMax];
  if (!out || n == 0) return false;
  out[0] = 0;
  if (!name || !WideToNative(name, nativeName, sizeof nativeName)) return false;
  return PlatformFindProgramNative(nativeName, found, sizeof found) && NativeToWide(found, out, n);
}

bool PlatformIsExecutableFile(const char16_t* path) {
  LNativePath native(path);
  struct stat st;
  return native.ok() && stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(native.c_str(), X_OK) == 0;
}
