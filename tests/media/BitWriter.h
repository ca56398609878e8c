// Test helper: writes bit fields most significant bit first, with the
// Exp-Golomb codes of H.264, so tests can state headers field by field.
#pragma once

#include <cstdint>
#include <vector>

class BitWriter {
 public:
  void Bits(uint64_t value, int n) {
    for (int i = n - 1; i >= 0; --i) Bit(static_cast<int>((value >> i) & 1));
  }
  void Bit(int b) {
    if (used_ % 8 == 0) bytes_.push_back(0);
    if (b) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
    ++used_;
  }
  void Ue(uint64_t value) {
    uint64_t v = value + 1;
    int n = 0;
    while ((v >> n) > 1) ++n;
    Bits(0, n);
    Bits(v, n + 1);
  }
  void Se(int64_t value) { Ue(value > 0 ? 2 * static_cast<uint64_t>(value) - 1 : 2 * static_cast<uint64_t>(-value)); }
  // rbsp_trailing_bits: a 1 and zeros to the byte boundary.
  void Trailing() {
    Bit(1);
    while (used_ % 8) Bit(0);
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t used_ = 0;
};
