// Allocation that refuses large blocks when the machine is short of memory,
// for arrays that may be very large (pixels, sample buffers, output files).
#pragma once

#include <cstdint>

// n bytes (not cleared) or null. Above 1,000,000 bytes the memory status is
// asked first and the request refused when half the smaller of the available
// address space and the committable memory is below n; a status that cannot
// be read refuses nothing. The heap's own refusal is counted and reported as
// CheckedMalloc does. Free the block with FreeMemoryChecked.
void* AllocIfMemoryAvailable(uint64_t n);

// Releases a block from AllocIfMemoryAvailable; null is ignored.
void FreeMemoryChecked(void* p);

// Test seam: replaces the memory-status probe (null restores the real one).
struct LMemoryStatus;
using MemoryStatusProbe = bool (*)(LMemoryStatus* status);
void SetMemoryStatusProbeForTesting(MemoryStatusProbe probe);
