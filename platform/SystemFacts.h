// Facts about the machine for the usage statistics: the processor's model
// name and the amount of physical memory.
#pragma once

#include <cstddef>
#include <cstdint>

// The first "model name" of /proc/cpuinfo as UTF-16 into an array of n
// (cut to fit, always terminated); false (empty text) when there is none.
bool PlatformProcessorName(char16_t* out, size_t n);
// Bytes of physical memory; all bits set when the kernel does not say.
uint64_t PlatformTotalPhysicalMemory();
