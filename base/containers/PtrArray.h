// Arrays of 8-byte pointers and the count and capacity operations the
// controls use on them (and on any LArray): keeping or discarding contents.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"

using LPtrArray = LArray<void*>;

// Reallocates to exactly n items keeping the first min(used, n).
template <typename T, bool M>
void ArraySetCapacity(LArray<T, M>& array, uint64_t n) {
  array.SetCapacity(n);
}

// Makes n items valid keeping the contents: a capacity below n grows to
// max(2 x capacity, n); used becomes n, or 0 when there is no storage.
template <typename T, bool M>
void ArraySetCount(LArray<T, M>& array, uint64_t n) {
  if (n == array.used) return;
  if (array.capacity < n) {
    uint64_t grown = array.capacity > UINT64_MAX / 2 ? UINT64_MAX : 2 * array.capacity;
    array.SetCapacity(grown > n ? grown : n);
  }
  array.used = array.items ? n : 0;
}

// Frees the storage and allocates n fresh items (none for 0); used 0,
// capacity n, or 0 when the allocation failed. Nothing when n is the
// capacity already.
template <typename T, bool M>
void ArraySetCapacityDiscard(LArray<T, M>& array, uint64_t n) {
  if (n == array.capacity) return;
  array.used = 0;
  array.SetCapacity(0);
  array.SetCapacity(n);
}

inline void PtrArraySetCapacity(LPtrArray& array, uint64_t n) { ArraySetCapacity(array, n); }
inline void PtrArraySetCount(LPtrArray& array, uint64_t n) { ArraySetCount(array, n); }
inline void PtrArraySetCountDiscard(LPtrArray& array, uint64_t n) { array.SetSizeDiscard(n); }
inline void PtrArraySetCapacityDiscard(LPtrArray& array, uint64_t n) { ArraySetCapacityDiscard(array, n); }
