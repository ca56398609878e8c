// Byte streams over memory: LMemoryReadStream reads a caller's block,
// LMemoryWriteStream grows a caller's LStringA through an LMemoryWriter.
#pragma once

#include <cstdint>

#include "base/bytes/ByteStream.h"
#include "base/bytes/MemoryWriter.h"

class LMemoryReadStream : public LByteStream {
 public:
  const uint8_t* start = nullptr;  // not owned
  uint64_t size = 0;
  const uint8_t* current = nullptr;
  uint64_t remaining = 0;

  LMemoryReadStream(const void* data, uint64_t n)
      : start(static_cast<const uint8_t*>(data)), size(n), current(start), remaining(n) {}

  int32_t Read(void* buffer, uint64_t n, uint64_t* done) override;
  // The target is clamped to 0..size.
  int32_t Seek(int64_t move, uint32_t origin, uint64_t* position) override;
  int32_t Stat(LStreamStat* stat) override;

 protected:
  ~LMemoryReadStream() override = default;
};

class LMemoryWriteStream : public LByteStream {
 public:
  LMemoryWriter writer;

  // Empties the buffer (see LMemoryWriter::Attach) and writes into it.
  explicit LMemoryWriteStream(LStringA* buffer) : writer(buffer) {}

  int32_t Write(const void* data, uint64_t n, uint64_t* done) override;
  // Moves only to a target within the buffer's size; stays put otherwise.
  int32_t Seek(int64_t move, uint32_t origin, uint64_t* position) override;
  int32_t CopyTo(LByteStream*, uint64_t, uint64_t*, uint64_t*) override { return kStreamNotImplemented; }
  int32_t Stat(LStreamStat* stat) override;

 protected:
  ~LMemoryWriteStream() override = default;
};
