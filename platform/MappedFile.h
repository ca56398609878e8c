// Mapping an open file into memory, shared with every process that maps it.
#pragma once

#include <cstdint>

#include "platform/File.h"

// Grows the file to size bytes when it is shorter and maps size bytes of it
// for reading and writing; null (error set) on failure.
void* PlatformMapFile(LFileHandle file, uint64_t size);
bool PlatformUnmapFile(void* view, uint64_t size);
