// LFlacBitReader: the FLAC reader's view of its file, most significant bit
// first, through a 64 KiB read buffer and a 64-bit bit cache. It never holds
// a whole frame: a frame of any size streams through.
#pragma once

#include <cstdint>

#include "platform/File.h"

class LFlacBitReader {
 public:
  LFlacBitReader();
  ~LFlacBitReader();
  LFlacBitReader(const LFlacBitReader&) = delete;
  LFlacBitReader& operator=(const LFlacBitReader&) = delete;

  // False when the buffer could not be allocated.
  bool Ready() const { return buffer != nullptr; }
  // Reads from `offset` of the file on; what was buffered is dropped.
  void Restart(LFileHandle file, uint64_t offset);
  // Goes back or forth to a file offset, inside the buffer when it is there.
  void MoveTo(uint64_t offset);

  // n in 0..32; false (and *out 0) when the file ends first.
  bool ReadBits(uint32_t* out, int n);
  // Sign-extended value of n bits (1..32).
  bool ReadSigned(int32_t* out, int n);
  // Zero bits up to a 1 bit; false when more than `limit` zeros come first
  // or the file ends.
  bool ReadUnary(uint32_t* zeros, uint32_t limit);
  // count Rice-coded values of parameter k (0..30): a unary quotient of at
  // most `limit` zeros, then k low bits, folded to signed. Everything in
  // unsigned arithmetic; false when the file ends or a quotient is too long.
  bool ReadRice(int32_t* out, uint32_t count, int k, uint32_t limit);
  // Skips to the next byte boundary.
  void AlignToByte() { cacheBits -= cacheBits % 8; }
  // File offset of the next unread byte (at a byte boundary).
  uint64_t ByteOffset() const { return bufferStart + pos - cacheBits / 8; }
  // Bytes read from the file and not yet parsed.
  int64_t BytesBuffered() const { return static_cast<int64_t>(end - pos) + cacheBits / 8; }
  // True when every byte of the file has been parsed.
  bool Exhausted();

 private:
  bool Refill();
  bool Fill(int bits);

  LFileHandle file = kInvalidFileHandle;
  uint8_t* buffer = nullptr;
  uint32_t pos = 0, end = 0;
  uint64_t bufferStart = 0;  // file offset of buffer[0]
  bool fileEnded = false;
  uint64_t cache = 0;  // the low cacheBits bits are unread, highest first
  int cacheBits = 0;
};
