// LSharedPictureMemory: the memory an encoder program shares with us, a file
// mapped by both sides. The file is created exclusively in a folder of its
// own that only this user may enter, and both go when the memory is closed,
// so no other local user can swap or read the pictures.
#pragma once

#include <cstdint>

#include "base/files/Paths.h"
#include "platform/File.h"

class LSharedPictureMemory {
 public:
  LSharedPictureMemory() = default;
  ~LSharedPictureMemory() { Close(); }
  LSharedPictureMemory(const LSharedPictureMemory&) = delete;
  LSharedPictureMemory& operator=(const LSharedPictureMemory&) = delete;

  // size bytes (1 to 4294967294); false, nothing left behind, on failure.
  bool Create(uint64_t size);
  void Close();

  uint8_t* view = nullptr;
  uint64_t size = 0;
  char16_t path[kMaxPath] = {};    // the file, handed to the encoder
  char16_t folder[kMaxPath] = {};  // its private folder

 private:
  LFileHandle file_ = kInvalidFileHandle;
};
