#include "platform/MemoryStatus.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Reads a small /proc file into buf without allocating; the length or -1.
int ReadProcFile(const char* path, char* buf, int size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int total = 0;
  while (total < size - 1) {
    ssize_t n = read(fd, buf + total, size - 1 - total);
    if (n <= 0) break;
    total += static_cast<int>(n);
  }
  close(fd);
  buf[total] = 0;
  return total;
}

// The value of a "Key:   123 kB" line in bytes, or false when absent.
bool FindKiloBytes(const char* text, const char* key, uint64_t* bytes) {
  const char* p = std::strstr(text, key);
  if (!p) return false;
  *bytes = std::strtoull(p + std::strlen(key), nullptr, 10) * 1024;
  return true;
}

}  // namespace

bool GetMemoryStatus(LMemoryStatus* status) {
  bool any = false;
  char text[8192];
  if (ReadProcFile("/proc/meminfo", text, sizeof text) > 0) {
    uint64_t available = 0, swapFree = 0;
    if (FindKiloBytes(text, "MemAvailable:", &available)) {
      FindKiloBytes(text, "SwapFree:", &swapFree);
      status->availablePageFile = available + swapFree;
      any = true;
    }
  }
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      ReadProcFile("/proc/self/status", text, sizeof text) > 0) {
    uint64_t used = 0;
    if (FindKiloBytes(text, "VmSize:", &used)) {
      status->availableVirtual = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
      any = true;
    }
  }
  return any;
}
