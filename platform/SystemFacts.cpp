/*
 * Reads the processor's name from /proc/cpuinfo and the memory size from sysinfo.
 */
#include "platform/SystemFacts.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>

#include "platform/CodePage.h"

bool PlatformProcessorName(char16_t* out, size_t n) {
  if (n == 0) return false;
  out[0] = 0;
  FILE* file = std::fopen("/proc/cpuinfo", "re");
  if (!file) return false;
  char line[1024];
  bool found = false;
  // The file repeats the name for each logical processor, so the loop ends at the first line with
  // a non-empty value.
  while (!found && std::fgets(line, sizeof line, file)) {
    if (std::strncmp(line, "model name", 10) != 0) continue;
    const char* colon = std::strchr(line, ':');
    if (!colon) continue;
    const char* value = colon + 1;
    while (*value == ' ' || *value == '\t') ++value;
    size_t length = std::strlen(value);
    while (length && (value[length - 1] == '\n' || value[length - 1] == ' ')) --length;
    found = length > 0;
    // A blank name does not end the search; a later line may still have one.
    if (!found) continue;
    // Cut to fit: a name that does not fit whole keeps what fits (the
    // converter zero-fills the rest).
    int written = PlatformMultiByteToWide(kCodePageUtf8, value, static_cast<int>(length), out,
                                          static_cast<int>(n - 1));
    out[written > 0 ? written : n - 1] = 0;
  }
  std::fclose(file);
  return found;
}

uint64_t PlatformTotalPhysicalMemory() {
  struct sysinfo info;
  // Failure gives the largest 64-bit value, not 0, so callers must test for it before doing
  // arithmetic.
  if (sysinfo(&info) != 0) return ~0ull;
  // totalram counts units of mem_unit bytes: 4194304 units of 4096 are 16 GiB. Widening first
  // keeps the product from overflowing 32 bits.
  return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}
