/*
 * A change of capacity moves the pairs to a new block, so pointers into items do not outlive it.
 */
#include "base/PairArray.h"

#include <cstring>

#include "base/CheckedAlloc.h"

LPairArray::~LPairArray() { CheckedFree(items); }

bool LPairArray::Resize(uint64_t n) {
  if (n == capacity) return true;
  LPair64* grown = nullptr;
  bool ok = true;
  if (n > 0) {
    grown = n <= UINT64_MAX / sizeof(LPair64) ? static_cast<LPair64*>(CheckedMalloc(n * sizeof(LPair64))) : nullptr;
    if (grown) {
      std::memset(grown, 0, n * sizeof(LPair64));
      uint64_t kept = count < n ? count : n;
      if (kept) std::memcpy(grown, items, kept * sizeof(LPair64));
      count = kept;
    } else {
      ok = false;
      // This size never reached CheckedMalloc, so the failure is reported here.
      if (n > UINT64_MAX / sizeof(LPair64)) ReportAllocationFailure();
    }
  }
  CheckedFree(items);
  items = grown;
  // n == 0 also comes here, with ok still true.
  if (!grown) count = 0;
  capacity = grown ? n : 0;
  return ok;
}
