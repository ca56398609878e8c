// A buffered byte reader over a byte stream for the codecs that parse byte
// by byte (text headers, run-length packets): peek, single bytes, blocks,
// and how many bytes the stream still holds; and the writers' whole write.
#pragma once

#include <cstdint>

class LByteStream;

class LCodecByteReader {
 public:
  explicit LCodecByteReader(LByteStream* stream);
  // The next byte without taking it; false at the end of the data.
  bool Peek(uint8_t& byte);
  bool Next(uint8_t& byte);
  // n bytes; false (the rest zeroed) when fewer arrived.
  bool Read(void* out, uint64_t n);
  // Passes over n bytes, moving the stream past the buffer; false (at the
  // end) when fewer are left.
  bool Skip(uint64_t n);
  // Bytes left: the buffered ones plus the rest of the stream.
  uint64_t Remaining() const;

 private:
  bool Fill();
  LByteStream* stream_;
  uint64_t streamLeft_ = 0;
  uint32_t at_ = 0;
  uint32_t filled_ = 0;
  uint8_t buffer_[8192];
};

// Writes n bytes; true only when all were taken.
bool WriteCodecBytes(LByteStream* stream, const void* data, uint64_t n);
