// LProgramStreamFile: the program-stream reader's view of its file: the
// buffered file with its logical position kept here, so that byte reads,
// short skips and start-code scans stay inside the 8192-byte buffer.
#pragma once

#include <cstdint>

#include "base/files/BufferedFile.h"

class LProgramStreamFile {
 public:
  bool Open(const char16_t* path);
  uint64_t Size() const { return size_; }
  uint64_t Position() const { return position_; }
  bool AtEnd() const { return position_ >= size_; }

  // The next byte; false at the end of the file.
  bool ReadByte(uint8_t* b);
  // Up to n bytes (fewer at the end of the file).
  uint64_t Read(void* destination, uint64_t n);
  // A 16-bit big-endian value; false when the file ends first.
  bool ReadBE16(uint32_t* value);
  // Moves to an absolute position (within the buffer when it holds it).
  void SeekTo(uint64_t position);
  void Skip(uint64_t n) { SeekTo(n > UINT64_MAX - position_ ? UINT64_MAX : position_ + n); }

  // Scans for 00 00 01 followed by an id of 0xB9 or more; on success the id,
  // the offset of the first 00, and the position after the id. Lower ids
  // (elementary-stream codes inside payloads) are passed over. The scan
  // gives up (false) once reach bytes are passed.
  bool FindStartCode(uint8_t* id, uint64_t* offset, uint64_t reach = UINT64_MAX);

 private:
  LBufferedFile file_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};
