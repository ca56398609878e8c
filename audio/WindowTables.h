// Window tables of the spectral processors: Hamming and Hann in their
// periodic forms and the symmetric sine window, as 16-byte aligned float
// arrays made once per processor.
#pragma once

#include <cstdint>

struct LWindowTable {
  LWindowTable() = default;
  ~LWindowTable();
  LWindowTable(LWindowTable&& other) noexcept;
  LWindowTable& operator=(LWindowTable&& other) noexcept;
  LWindowTable(const LWindowTable&) = delete;
  LWindowTable& operator=(const LWindowTable&) = delete;

  float* data = nullptr;  // null when refused
  uint64_t size = 0;
  void* raw = nullptr;
};

// 0.54 - 0.46 cos(2πi/n).
LWindowTable MakeHammingWindow(uint64_t n);
// 0.5 (1 - cos(2πi/n)).
LWindowTable MakeHannWindow(uint64_t n);
// sin(πi/(n - 1)), zero at both ends; n below 2 gives an empty table.
LWindowTable MakeSineWindow(uint64_t n);
