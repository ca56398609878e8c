// LSharedMemory: opens a named block of memory that another process made
// (the game-capture hook shares its information and textures this way),
// serialised with that process through a named mutex.
#pragma once

#include <cstdint>

class LSharedMemory {
 public:
  void* view = nullptr;  // the mapped bytes while open
  uint64_t size = 0;

  LSharedMemory() = default;
  ~LSharedMemory() { Close(); }
  LSharedMemory(const LSharedMemory&) = delete;
  LSharedMemory& operator=(const LSharedMemory&) = delete;

  // Takes the mutex MakeSharedMemoryMutexName names (waiting without
  // time-out), opens the existing block of that name and maps size bytes of
  // it with read and write access, then releases the mutex. 0 on success,
  // else the system's error number (2 when there is no such block, 87 when
  // it is smaller than size); the view stays null then.
  uint32_t Open(const char16_t* name, uint64_t size);
  void Close();
};

// "Global\fmm<name>" with every '\' of the name replaced by '_', into an
// array of 260; false when it does not fit.
bool MakeSharedMemoryMutexName(char16_t* out, const char16_t* name);
