// Named shared memory among the processes of one user (the file mappings of
// the system's design): POSIX shared memory objects whose names carry the
// user id, mode 0600, used only when owned by us.
#pragma once

#include <cstdint>

// Creates the object of that name with size bytes, or opens it when it
// exists already (growing it to size when smaller), and maps size bytes.
// The view, or null with *error set (the system's error numbers).
void* PlatformCreateSharedMemory(const char16_t* name, uint64_t size, uint32_t* error);
// Opens an existing object and maps size bytes of it with read and write
// access: null with *error 2 when there is none, 87 when it is smaller than
// size (touching the missing bytes would crash), 5 when it is not ours.
void* PlatformOpenSharedMemory(const char16_t* name, uint64_t size, uint32_t* error);
void PlatformUnmapSharedMemory(void* view, uint64_t size);
// Removes the name; views already mapped stay valid until unmapped.
bool PlatformDeleteSharedMemory(const char16_t* name);
