// LMappedTempFile: memory shared with a helper program through a file in
// the temporary folder; the encoder programs get the file's path and map
// the same bytes.
#pragma once

#include <cstdint>

#include "platform/File.h"

class LMappedTempFile {
 public:
  LFileHandle file = kInvalidFileHandle;  // the backing file
  void* view = nullptr;                   // the mapped bytes; null when none
  uint64_t size = 0;
  char16_t path[256] = {};
  bool deleteOnClose = false;  // delete the backing file when closed

  LMappedTempFile() = default;
  ~LMappedTempFile() { Close(); }
  LMappedTempFile(const LMappedTempFile&) = delete;
  LMappedTempFile& operator=(const LMappedTempFile&) = delete;

  // Creates a new backing file (see MakeSharedMemoryTempFileName) of size
  // bytes and maps all of it; success shows as a non-null view.
  bool Create(uint64_t size);
  // Unmaps, closes, deletes the file when deleteOnClose, and resets every field.
  void Close();
};

// "<temp folder>shmf<process id>-<thread id>-<n>.bin.tmp" with the first n
// (a process-wide counter) whose name is free, into room characters.
bool MakeSharedMemoryTempFileName(char16_t* out, uint64_t room);
