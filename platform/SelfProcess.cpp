#include "platform/SelfProcess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/NativePath.h"

bool PlatformGetExecutablePath(char16_t* out, size_t n) {
  if (!out || n == 0) return false;
  out[0] = 0;
  char path[kNativePathMax];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return false;
  path[length] = 0;
  return NativeToWide(path, out, n);
}

bool PlatformGetCommandLine(char* out, size_t n, size_t* length) {
  if (length) *length = 0;
  int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t used = 0;
  bool ok = true;
  for (;;) {
    if (used == n) {
      // Full: fine only when nothing more follows.
      char probe;
      ssize_t more = read(fd, &probe, 1);
      ok = more == 0;
      break;
    }
    ssize_t r = read(fd, out + used, n - used);
    if (r > 0) {
      used += static_cast<size_t>(r);
    } else if (r == 0) {
      break;
    } else if (errno != EINTR) {
      ok = false;
      break;
    }
  }
  close(fd);
  if (length) *length = ok ? used : 0;
  return ok;
}
