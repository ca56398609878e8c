/*
 * Counts the processors in the calling thread's affinity mask, or those online if that fails, and
 * keeps the first answer for later calls.
 */
#include "platform/ProcessorCount.h"

#include <sched.h>
#include <unistd.h>

namespace {

uint32_t CountProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<uint32_t>(n);
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<uint32_t>(online) : 1;
}

}  // namespace

uint32_t PlatformProcessorCount() {
  static const uint32_t count = CountProcessors();
  return count;
}
