// LRingFileBuffer: the capture file's ring buffer. The capture side appends
// at the write offset; the file writer thread drains what is waiting into
// the file with Flush. One producer moves only the write offset, one
// consumer only the read offset and the total; the capture code orders the
// two sides with its events, so nothing here locks.
#pragma once

#include <cstdint>

#include "platform/File.h"

struct LRingFileBuffer {
  uint64_t capacity = 0;  // added to the fill when the write offset lies below the read offset
  uint8_t* buffer = nullptr;
  uint64_t readOffset = 0;   // first byte not yet in the file
  uint64_t writeOffset = 0;  // first free byte
  uint64_t bufferSize = 0;   // end of the buffer, modulus of the read offset
  LFileHandle file = kInvalidFileHandle;  // owned
  uint64_t totalWritten = 0;

  // Writes what is waiting, at most in two pieces (to the end of the
  // buffer, then from its start). A short write closes the file for good:
  // false now and on every later call. Nothing waiting makes one empty write.
  bool Flush();
};
