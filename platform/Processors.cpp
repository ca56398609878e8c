#include "platform/Processors.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <new>

namespace {

// Reads one unsigned number from a sysfs file; false when it has none.
bool ReadNumber(const char* path, long* value) {
  FILE* f = std::fopen(path, "re");
  if (!f) return false;
  bool ok = std::fscanf(f, "%ld", value) == 1;
  std::fclose(f);
  return ok;
}

// Whether logical processor `cpu` is online (cpu0 often has no "online" file).
bool IsOnline(long cpu) {
  char path[96];
  std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%ld/online", cpu);
  long online = 1;
  return !ReadNumber(path, &online) || online != 0;
}

}  // namespace

uint32_t PlatformProcessorCount() {
  // The processors the calling thread may run on (taskset, a container's
  // CPU set), not all the machine's: thread pools are sized by this.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    int n = CPU_COUNT(&allowed);
    if (n > 0) return static_cast<uint32_t>(n);
  }
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<uint32_t>(n) : 1;
}

uint32_t PlatformPhysicalCoreCount() {
  // A core is one (package, core id) pair; its hyper-threads share the pair.
  struct LCore {
    long package;
    long core;
  };
  long configured = sysconf(_SC_NPROCESSORS_CONF);
  if (configured <= 0) return 0;
  LCore* seen = new (std::nothrow) LCore[configured];
  if (!seen) return 0;
  uint32_t count = 0;
  for (long cpu = 0; cpu < configured; ++cpu) {
    if (!IsOnline(cpu)) continue;
    char path[96];
    long package = 0, core = 0;
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%ld/topology/physical_package_id", cpu);
    bool read = ReadNumber(path, &package);
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%ld/topology/core_id", cpu);
    if (!read || !ReadNumber(path, &core)) {
      count = 0;
      break;
    }
    bool known = false;
    for (uint32_t i = 0; i < count && !known; ++i) known = seen[i].package == package && seen[i].core == core;
    if (!known) seen[count++] = {package, core};
  }
  delete[] seen;
  return count;
}
