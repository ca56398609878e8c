/*
 * Stores colour triples in one heap block; an append moves them to a new block with room for
 * exactly one more than the count.
 */
#include "base/containers/RgbArray.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

void RgbArrayReset(LRgbArray* array, uint64_t n) {
  CheckedFree(array->items);
  array->items = static_cast<LRgbTriple*>(CheckedMalloc(SaturatingArrayBytes(n, sizeof(LRgbTriple))));
  if (!array->items) array->count = 0;
}

void RgbArrayAppend(LRgbArray* array, LRgbTriple triple) {
  int32_t old = array->count;
  // With 4 triples held this asks for 15 bytes; a count of INT32_MAX cannot grow, so the request
  // becomes UINT64_MAX.
  uint64_t bytes = old < INT32_MAX ? (uint64_t(old) + 1) * sizeof(LRgbTriple) : UINT64_MAX;
  auto* grown = static_cast<LRgbTriple*>(CheckedMalloc(bytes));
  if (!grown) {
    CheckedFree(array->items);
    array->items = nullptr;
    array->count = 0;
    return;
  }
  if (old > 0) std::memcpy(grown, array->items, uint64_t(old) * sizeof(LRgbTriple));
  // The old block must outlive the copy above.
  CheckedFree(array->items);
  array->items = grown;
  array->items[old] = triple;
  array->count = old + 1;
  array->lastIndex = old;
}

void RgbArrayFree(LRgbArray* array) {
  CheckedFree(array->items);
  array->items = nullptr;
  array->count = 0;
}
