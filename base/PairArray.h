// A resizable array of pairs of 64-bit words.
#pragma once

#include <cstdint>

struct LPair64 {
  uint64_t first;
  uint64_t second;
};

class LPairArray {
 public:
  LPair64* items = nullptr;
  uint64_t count = 0;
  uint64_t capacity = 0;

  LPairArray() = default;
  LPairArray(const LPairArray&) = delete;
  LPairArray& operator=(const LPairArray&) = delete;
  ~LPairArray();

  // Makes the capacity exactly n (nothing changes when it already is): new
  // items are zero, the first min(count, n) kept. On a failed allocation the
  // array is left empty with capacity 0 and false is returned.
  bool Resize(uint64_t n);
};
