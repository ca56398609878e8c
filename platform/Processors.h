// How many processors the machine has: logical processors and physical
// cores (hyper-threads of one core counted once).
#pragma once

#include <cstdint>

// Logical processors the calling thread may run on (its affinity mask;
// the processors online when the mask cannot be read), at least 1.
uint32_t PlatformProcessorCount();
// Physical cores online from the kernel's CPU topology; 0 when the topology
// cannot be read.
uint32_t PlatformPhysicalCoreCount();
