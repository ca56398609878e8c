// How many processors the machine has: logical processors and physical
// cores (hyper-threads of one core counted once).
#pragma once

#include <cstdint>

// Logical processors online, at least 1.
uint32_t PlatformProcessorCount();
// Physical cores online from the kernel's CPU topology; 0 when the topology
// cannot be read.
uint32_t PlatformPhysicalCoreCount();
