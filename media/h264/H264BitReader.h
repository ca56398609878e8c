// LH264BitReader: the bit cursor of the H.264 header parsers. Reads most
// significant bit first and never beyond its data: past the end every read
// gives 0 while the position still moves on, so a parser can test at the end
// whether it ran out of bits.
#pragma once

#include <cstdint>

class LH264BitReader {
 public:
  // An empty or missing buffer gives a reader that reads only zeros.
  LH264BitReader(const uint8_t* data, uint64_t length);

  // n (at most 32) bits; when fewer remain the position still moves by n and
  // the result is 0.
  uint32_t ReadBits(uint32_t n);
  uint32_t ReadByte() { return ReadBits(8); }
  uint32_t ReadUInt32() { return ReadBits(32); }
  uint32_t ReadFlag() { return ReadBits(1); }
  // Unsigned Exp-Golomb code. Running out of data, 32 or more leading zero
  // bits, or too few bits for the suffix give 0.
  uint32_t ReadUe();
  // Signed Exp-Golomb code: code k gives (k + 1) / 2 for odd k, -k / 2 for even k.
  int64_t ReadSe();

  // True while unread bits remain.
  bool BeforeEnd() const { return position_ < totalBits_; }
  uint64_t BitPosition() const { return position_; }

 private:
  const uint8_t* start_ = nullptr;
  uint64_t totalBits_ = 0;
  uint64_t position_ = 0;  // in bits from the start; may pass the end
};
