// The id of the running process.
#pragma once

#include <cstdint>

uint32_t PlatformCurrentProcessId();

// The id of the process that started this one (1 or a subreaper once that
// parent has ended).
uint32_t PlatformParentProcessId();
