// LBufferedFile: a file read through one 8192-byte buffer, the reader behind
// nearly every file format the system reads. Small reads come from the
// buffer; a large read that meets an empty buffer goes straight to the file.
#pragma once

#include <cstdint>

#include "platform/File.h"

class LBufferedFile {
 public:
  static constexpr int64_t kBufferSize = 8192;
  // Requests above this many bytes that meet an empty buffer bypass it.
  static constexpr uint64_t kDirectReadThreshold = 256;

  LFileHandle file = kInvalidFileHandle;
  uint8_t buffer[kBufferSize];
  int64_t readPos = 0;  // next unread byte in the buffer
  int64_t fill = 0;     // valid bytes in the buffer

  LBufferedFile() = default;
  // Closes the file when one is held.
  ~LBufferedFile() { Close(); }
  LBufferedFile(const LBufferedFile&) = delete;
  LBufferedFile& operator=(const LBufferedFile&) = delete;

  // Closes a held file and opens path for reading (others may read too),
  // waiting up to timeoutMs while another handle holds it.
  bool Open(const char16_t* path, uint32_t timeoutMs);
  void Close();

  // Delivers up to n bytes; fewer means the end of the file or a read error.
  uint64_t Read(void* destination, uint64_t n);
  // One line without its end (CR, LF or CR LF) into n bytes, NUL-terminated;
  // bytes past n - 1 are dropped. False at the end of the file with nothing read.
  bool ReadLine(char* line, uint64_t n);
  // The next byte; 0 at the end of the file.
  uint8_t ReadByte();
  // Absolute position from the file's start; empties the buffer.
  void Seek(uint64_t position);
  // Moves the logical position by distance; empties the buffer.
  void Skip(int64_t distance);
  void Skip32(int32_t distance) { Skip(distance); }
  // The logical position: the next byte a read delivers.
  uint64_t Tell() const;
  uint64_t GetSize() const;
  // Reads like Read, then returns to where it started.
  uint64_t Peek(void* destination, uint64_t n);

 private:
  // Refills an exhausted buffer; false at the end of the file or on error.
  bool Refill();
};

// The handle's file pointer; 0 when it cannot be asked.
uint64_t GetHandlePosition(LFileHandle file);
