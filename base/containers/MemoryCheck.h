// Memory-checked allocation for arrays that may be large: a big request is
// refused up front when the system reports too little memory left, so that it
// fails cleanly where it is made instead of exhausting memory later.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "base/containers/CheckedAlloc.h"

// Requests of this many bytes or fewer are never checked.
inline constexpr uint64_t kMemoryCheckThreshold = 1000000;

// n × size, or UINT64_MAX when the product overflows (so that an allocation of
// that size fails instead of wrapping round to a small block).
inline uint64_t SaturatingArrayBytes(uint64_t n, uint64_t size) {
  uint64_t bytes;
  if (__builtin_mul_overflow(n, size, &bytes)) return UINT64_MAX;
  return bytes;
}

// False when the request is above the threshold and half of the smaller of the
// available address space and the available commit (RAM plus swap) is below
// it. A status that cannot be read refuses nothing.
bool IsMemoryAvailableFor(uint64_t bytes);

// The checked request itself: null when refused by the check (not counted as
// an allocation failure) or when the heap refuses (counted and reported by
// CheckedMalloc). The block is uninitialised; free it with CheckedFree.
void* AllocIfMemoryAvailable(uint64_t bytes);

// Typed form: n items, each default-initialised (scalars are left as they
// are, records get their member initialisers), or each set to fill.
template <typename T>
T* AllocArrayIfMemoryAvailable(uint64_t n) {
  static_assert(std::is_trivially_destructible_v<T>, "freed with CheckedFree, never destroyed");
  T* items = static_cast<T*>(AllocIfMemoryAvailable(SaturatingArrayBytes(n, sizeof(T))));
  if (items) {
    for (uint64_t i = 0; i < n; ++i) new (items + i) T;
  }
  return items;
}

template <typename T>
T* AllocArrayIfMemoryAvailable(uint64_t n, const T& fill) {
  T* items = AllocArrayIfMemoryAvailable<T>(n);
  if (items) {
    for (uint64_t i = 0; i < n; ++i) items[i] = fill;
  }
  return items;
}

// Uninitialised sample and weight arrays (free with CheckedFree).
float* AllocFloatArray(uint64_t n);
double* AllocDoubleArray(uint64_t n);
int16_t* AllocInt16Array(uint64_t n);
