// Byte streams over files: LFileReadStream reads through an LBufferedFile,
// LFileWriteStream writes to a file handle and offers the fixed-width and
// block writes of the binary writers.
#pragma once

#include <cstdint>

#include "base/files/BufferedFile.h"
#include "base/bytes/ByteStream.h"

class LProgressSink;

class LFileReadStream : public LByteStream {
 public:
  LBufferedFile file;

  LFileReadStream() = default;
  // Opens path for reading (see LBufferedFile::Open).
  bool Open(const char16_t* path, uint32_t timeoutMs) { return file.Open(path, timeoutMs); }
  // Absolute seek of the buffered file; returns 0.
  int32_t SeekTo(uint64_t position);

  int32_t Read(void* buffer, uint64_t n, uint64_t* done) override;
  int32_t Seek(int64_t move, uint32_t origin, uint64_t* position) override;
  int32_t Stat(LStreamStat* stat) override;

 protected:
  ~LFileReadStream() override = default;
};

class LFileWriteStream : public LByteStream {
 public:
  LFileHandle file = kInvalidFileHandle;  // owned: closed with the stream

  LFileWriteStream() = default;
  explicit LFileWriteStream(LFileHandle handle) : file(handle) {}

  int32_t Write(const void* data, uint64_t n, uint64_t* done) override;
  int32_t Seek(int64_t move, uint32_t origin, uint64_t* position) override;
  int32_t CopyTo(LByteStream*, uint64_t, uint64_t*, uint64_t*) override { return kStreamNotImplemented; }
  int32_t Stat(LStreamStat* stat) override;

  // One Write of the value's bytes each (derived streams see every byte);
  // true when all were written.
  bool WriteUInt16LE(uint16_t value);
  bool WriteUInt32LE(uint32_t value);
  bool WriteUInt16BE(uint16_t value);
  bool WriteUInt32BE(uint32_t value);

  // Writes length bytes in pieces of at most 8192 with progress after each
  // piece and a cancel test: *result 0 done, 1 cancelled, 2 a short write.
  void WriteBlockWithProgress(int32_t* result, LProgressSink* sink, const void* data, uint64_t length);

 protected:
  ~LFileWriteStream() override;
};
