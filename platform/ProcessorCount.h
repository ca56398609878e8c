// The number of processors this process can run on (GetSystemInfo's
// dwNumberOfProcessors in the system's design), for pools that start one
// worker per processor.
#pragma once

#include <cstdint>

// At least 1; read once and cached.
uint32_t PlatformProcessorCount();
