// A resizable array of pairs of 64-bit words: LArray's SetCapacity is the
// resize (new pairs are zero, the first min(used, n) kept, a failed
// allocation leaves it empty).
#pragma once

#include <cstdint>

#include "base/containers/Array.h"

struct LPair64 {
  uint64_t first = 0;
  uint64_t second = 0;
};

using LPairArray = LArray<LPair64>;
