/*
 * Resolves the /proc/self/exe link and converts the result to wide characters.
 */
#include "platform/SelfProcess.h"

#include <unistd.h>

#include "platform/NativePath.h"

bool PlatformGetExecutablePath(char16_t* out, size_t n) {
  if (!out || n == 0) return false;
  out[0] = 0;
  char path[kNativePathMax];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return false;
  // readlink writes no NUL; the length test above left room for this one.
  path[length] = 0;
  return NativeToWide(path, out, n);
}
