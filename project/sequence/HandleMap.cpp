/*
 * Collects handle pairs in an array that Seal sorts by old handle, after which Find can search it
 * by halving; a pair added later needs another Seal.
 */
#include "project/sequence/HandleMap.h"

#include <cstdlib>
#include <utility>

namespace {

// Compares as signed values, as Find does, and without subtracting, which could overflow.
int CompareFirst(const void* a, const void* b) {
  auto x = static_cast<int64_t>(static_cast<const LPair64*>(a)->first);
  auto y = static_cast<int64_t>(static_cast<const LPair64*>(b)->first);
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

bool LHandleMap::Add(LHandle from, LHandle to) {
  if (pairs_.used == pairs_.capacity) {
    // Grown into a second array, so that a failed allocation keeps the pairs.
    LPairArray grown;
    // Capacity starts at 64 and doubles, so adding many pairs copies each only a few times on
    // average.
    grown.SetCapacity(pairs_.capacity ? pairs_.capacity * 2 : 64);
    if (!grown.items) return false;
    for (uint64_t i = 0; i < pairs_.used; ++i) grown[i] = pairs_[i];
    grown.used = pairs_.used;
    pairs_ = std::move(grown);
  }
  pairs_[pairs_.used++] = LPair64{static_cast<uint64_t>(from), static_cast<uint64_t>(to)};
  return true;
}

void LHandleMap::Seal() {
  if (pairs_.used > 1) std::qsort(pairs_.items, pairs_.used, sizeof(LPair64), CompareFirst);
}

LHandle LHandleMap::Find(LHandle from) const {
  if (from == 0) return 0;
  // Narrows to the first pair whose old handle is not below from; lo may end at used, so it is
  // checked before the pair is read.
  uint64_t lo = 0, hi = pairs_.used;
  while (lo < hi) {
    uint64_t mid = lo + (hi - lo) / 2;
    if (static_cast<int64_t>(pairs_.items[mid].first) < from)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < pairs_.used && static_cast<int64_t>(pairs_.items[lo].first) == from
             ? static_cast<LHandle>(pairs_.items[lo].second)
             : 0;
}
