// Small containers of the media code: a growable array whose new elements
// take their type's initial values, element-wise copies, and the ring of
// 8-byte items of the video sink.
#pragma once

#include <cstdint>
#include <new>

#include "base/CheckedAlloc.h"

// {items; count; capacity}. T is a plain record whose default member values
// are what new elements start with (zeroed words, or {0, -1, -1} for the
// program-stream scanner's index entries).
template <typename T>
struct LMediaArray {
  T* items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;

  LMediaArray() = default;
  LMediaArray(const LMediaArray&) = delete;
  LMediaArray& operator=(const LMediaArray&) = delete;
  ~LMediaArray() { CheckedFree(items); }

  // Capacity becomes n: the first min(count, n) elements are kept, the rest
  // start with T's initial values, the old block is freed. A failed
  // allocation leaves the array empty with capacity 0 and returns false.
  bool Resize(uint32_t n) {
    T* grown = n ? static_cast<T*>(CheckedMalloc(uint64_t{n} * sizeof(T))) : nullptr;
    uint32_t kept = count < n ? count : n;
    if (grown) {
      for (uint32_t i = 0; i < kept; ++i) grown[i] = items[i];
      for (uint32_t i = kept; i < n; ++i) new (&grown[i]) T();
    }
    CheckedFree(items);
    items = grown;
    count = grown ? kept : 0;
    capacity = grown ? n : 0;
    return grown || n == 0;
  }
};

// Copies n elements one by one; nothing when n is 0 or a pointer is null.
template <typename T>
void CopyElements(T* destination, const T* source, uint64_t n) {
  if (!destination || !source) return;
  for (uint64_t i = 0; i < n; ++i) destination[i] = source[i];
}

// A ring of 8-byte items. The owner keeps the fill count; neither operation
// checks it.
struct LItemRing {
  uint32_t capacity = 0;
  uint64_t* items = nullptr;  // capacity items, owned by the caller
  uint32_t read = 0;
  uint32_t write = 0;

  // Stores one item at the write index and advances it modulo the capacity.
  void PushOne(uint64_t item) {
    items[write] = item;
    write = (write + 1) % capacity;
  }
  // Copies n items from the read index, wrapping at the end, and advances it.
  void Read(uint64_t* destination, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      destination[i] = items[read];
      read = (read + 1) % capacity;
    }
  }
};
