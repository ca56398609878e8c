// The id of the running process.
#pragma once

#include <cstdint>

uint32_t PlatformCurrentProcessId();
