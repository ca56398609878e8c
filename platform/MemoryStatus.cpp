/*
 * Reports how much address space and committable memory are left, read from /proc, sysinfo and the
 * address-space limit, unless an installed provider answers instead. The two figures are read
 * separately, so one can fail while the other is still filled.
 */
#include "platform/MemoryStatus.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <atomic>

#include "platform/ProcFile.h"

namespace {

std::atomic<MemoryStatusProvider> g_provider{nullptr};

// User address space of x86-64 and AArch64 with 48-bit virtual addresses.
constexpr uint64_t kUserAddressSpace = uint64_t{1} << 47;

bool QueryAvailablePageFile(uint64_t* bytes) {
  uint64_t memAvailable = 0, swapFree = 0;
  LProcField fields[] = {{"MemAvailable", &memAvailable, false}, {"SwapFree", &swapFree, false}};
  if (PlatformReadProcFields("/proc/meminfo", fields, 2) && fields[0].found) {
    *bytes = memAvailable + swapFree;
    return true;
  }
  // Older kernels lack MemAvailable: free RAM, buffers and free swap.
  struct sysinfo info;
  if (sysinfo(&info) != 0) return false;
  // A unit of 0 is taken as 1, so the counts below are then plain bytes.
  uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  *bytes = (uint64_t{info.freeram} + info.bufferram + info.freeswap) * unit;
  return true;
}

bool QueryAvailableVirtual(uint64_t* bytes) {
  uint64_t limit = TotalAddressSpace();
  uint64_t used = 0;
  LProcField fields[] = {{"VmSize", &used, false}};
  if (!PlatformReadProcFields("/proc/self/status", fields, 1) || !fields[0].found) return false;
  *bytes = used < limit ? limit - used : 0;
  return true;
}

}  // namespace

uint64_t TotalAddressSpace() {
  uint64_t limit = kUserAddressSpace;
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < limit) {
    limit = rl.rlim_cur;
  }
  return limit;
}

bool QueryMemoryStatus(LMemoryStatus* status) {
  // Acquire pairs with the release in the setter: whatever was written before a provider was
  // installed is visible when it runs.
  if (MemoryStatusProvider provider = g_provider.load(std::memory_order_acquire)) {
    return provider(status);
  }
  // Both reads are made before the || below, which would otherwise skip the second once the first
  // succeeded.
  bool virtualRead = QueryAvailableVirtual(&status->availableVirtual);
  bool pageFileRead = QueryAvailablePageFile(&status->availablePageFile);
  return virtualRead || pageFileRead;
}

void SetMemoryStatusProviderForTesting(MemoryStatusProvider provider) {
  g_provider.store(provider, std::memory_order_release);
}
