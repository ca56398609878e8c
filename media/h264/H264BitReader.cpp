/*
 * Every read goes through ReadBits, which gathers a value from one byte after another and moves
 * the shared position; ReadUe counts leading zeros with it, and ReadSe maps the code from ReadUe
 * to a signed value.
 */
#include "media/h264/H264BitReader.h"

LH264BitReader::LH264BitReader(const uint8_t* data, uint64_t length) {
  if (!data || length == 0) return;
  start_ = data;
  // More than 2^61 bytes cannot be addressed in bits; no caller comes near.
  totalBits_ = (length > (UINT64_MAX >> 3) ? (UINT64_MAX >> 3) : length) * 8;
}

uint32_t LH264BitReader::ReadBits(uint32_t n) {
  if (n == 0) return 0;
  if (n > 32) n = 32;
  uint64_t at = position_;
  // A position that would wrap stays at UINT64_MAX, so the reader cannot seem to be back inside
  // its data.
  position_ = at + n < at ? UINT64_MAX : at + n;
  if (at >= totalBits_ || totalBits_ - at < n) return 0;
  uint32_t value = 0;
  while (n > 0) {
    uint32_t bitInByte = static_cast<uint32_t>(at & 7);
    uint32_t take = 8 - bitInByte < n ? 8 - bitInByte : n;
    uint32_t byte = start_[at >> 3];
    uint32_t bits = (byte >> (8 - bitInByte - take)) & ((1u << take) - 1);
    value = (value << take) | bits;
    at += take;
    n -= take;
  }
  return value;
}

uint32_t LH264BitReader::ReadUe() {
  uint32_t zeros = 0;
  for (;;) {
    if (position_ >= totalBits_) return 0;
    if (ReadBits(1)) break;
    if (++zeros >= 32) return 0;
  }
  uint32_t suffix = ReadBits(zeros);
  if (position_ > totalBits_) return 0;  // the suffix ran past the end
  // Bits 00101: two zeros and a suffix of 1, so 4 - 1 + 1 = 4, which ReadSe turns into -2.
  return (1u << zeros) - 1 + suffix;
}

int64_t LH264BitReader::ReadSe() {
  int64_t k = ReadUe();
  return (k & 1) ? (k + 1) / 2 : -(k / 2);
}
