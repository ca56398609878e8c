/*
 * Serves small reads out of an 8 KB buffer that is refilled from the stream only once it is used
 * up. While bytes are buffered the stream's own position runs ahead of the reader's, so code
 * sharing the stream must not assume it stands at the next unread byte. The count of bytes beyond
 * the buffer is taken from the stream's size at construction and lowered by refills and skips.
 */
#include "image/codecs/StreamReader.h"

#include <cstring>

#include "base/bytes/ByteStream.h"
#include "image/CodecSupport.h"

LCodecByteReader::LCodecByteReader(LByteStream* stream) : stream_(stream) {
  uint64_t position = StreamPosition(stream);
  uint64_t size = StreamSize(stream);
  streamLeft_ = position < size ? size - position : 0;
}

// Overwrites the buffer, so call it only when at_ == filled_. A short read is no end; only zero
// bytes is.
bool LCodecByteReader::Fill() {
  uint64_t done = 0;
  stream_->Read(buffer_, sizeof buffer_, &done);
  filled_ = static_cast<uint32_t>(done);
  at_ = 0;
  streamLeft_ = done < streamLeft_ ? streamLeft_ - done : 0;
  return filled_ > 0;
}

bool LCodecByteReader::Peek(uint8_t& byte) {
  if (at_ == filled_ && !Fill()) return false;
  byte = buffer_[at_];
  return true;
}

bool LCodecByteReader::Next(uint8_t& byte) {
  if (at_ == filled_ && !Fill()) return false;
  byte = buffer_[at_++];
  return true;
}

bool LCodecByteReader::Read(void* out, uint64_t n) {
  auto* to = static_cast<uint8_t*>(out);
  while (n > 0) {
    if (at_ == filled_ && !Fill()) {
      std::memset(to, 0, n);
      return false;
    }
    uint64_t take = filled_ - at_;
    if (take > n) take = n;
    std::memcpy(to, buffer_ + at_, take);
    at_ += static_cast<uint32_t>(take);
    to += take;
    n -= take;
  }
  return true;
}

bool LCodecByteReader::Skip(uint64_t n) {
  uint64_t buffered = filled_ - at_;
  if (n <= buffered) {
    at_ += static_cast<uint32_t>(n);
    return true;
  }
  at_ = filled_;
  n -= buffered;
  bool whole = n <= streamLeft_;
  // With 3000 bytes buffered, Skip(10000) drops those and moves the stream by 7000.
  SkipStream(stream_, whole ? n : streamLeft_);
  streamLeft_ = whole ? streamLeft_ - n : 0;
  return whole;
}

uint64_t LCodecByteReader::Remaining() const { return (filled_ - at_) + streamLeft_; }

bool WriteCodecBytes(LByteStream* stream, const void* data, uint64_t n) {
  uint64_t done = 0;
  stream->Write(data, n, &done);
  return done == n;
}
