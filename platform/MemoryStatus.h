// How much memory the system can still hand out: the figures that decide
// whether a large allocation is attempted at all. Read from the kernel, or
// from a status that tests inject.
#pragma once

#include <cstdint>

struct LMemoryStatus {
  // Address space this process can still map, in bytes.
  uint64_t availableVirtual;
  // Memory that can still be committed: available RAM plus free swap, in bytes.
  uint64_t availablePageFile;
};

// Fills the figures it can read and returns true; figures it cannot read are
// left as the caller set them, and the result is false when none was read.
// Allocates nothing and takes no lock, so a crash handler may call it.
bool QueryMemoryStatus(LMemoryStatus* status);

// The address space this process may map in all (the system's "total
// virtual memory"): its address-space limit when one is set, else the user
// address space of the machine.
uint64_t TotalAddressSpace();

// Test seam: while set, QueryMemoryStatus reports this status instead of the
// kernel's (the function returns its result). Null restores the kernel.
using MemoryStatusProvider = bool (*)(LMemoryStatus* status);
void SetMemoryStatusProviderForTesting(MemoryStatusProvider provider);
