// LArray: the growable array {items, used, capacity} that classes keep their
// variable-length plain data in, with its two capacity operations and
// appends. The array owns its items; LIntArray holds 32-bit integers.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

// New items are default-initialised (scalars left as they are, records get
// their member initialisers); kept items are moved over member by member.
// MemoryChecked arrays take their storage through AllocIfMemoryAvailable.
template <typename T, bool MemoryChecked = false>
class LArray {
 public:
  T* items = nullptr;
  uint64_t used = 0;
  uint64_t capacity = 0;

  LArray() = default;
  ~LArray() { DestroyStorage(items, capacity); }
  LArray(const LArray&) = delete;
  LArray& operator=(const LArray&) = delete;
  LArray(LArray&& other) noexcept
      : items(std::exchange(other.items, nullptr)),
        used(std::exchange(other.used, 0)),
        capacity(std::exchange(other.capacity, 0)) {}
  LArray& operator=(LArray&& other) noexcept {
    if (this != &other) {
      DestroyStorage(items, capacity);
      items = std::exchange(other.items, nullptr);
      used = std::exchange(other.used, 0);
      capacity = std::exchange(other.capacity, 0);
    }
    return *this;
  }

  T& operator[](uint64_t i) { return items[i]; }
  const T& operator[](uint64_t i) const { return items[i]; }

  // Reallocates to n items keeping the first min(used, n). A failed
  // allocation leaves an empty array (capacity 0, used 0).
  void SetCapacity(uint64_t n) {
    if (n == capacity) return;
    T* fresh = NewStorage(n);
    if (!fresh) n = 0;
    uint64_t kept = used < n ? used : n;
    for (uint64_t i = 0; i < kept; ++i) fresh[i] = std::move(items[i]);
    DestroyStorage(items, capacity);
    items = fresh;
    capacity = n;
    used = kept;
  }

  // Makes n items valid without keeping the contents when the storage has to
  // grow (to max(n, 2 × capacity)); used stays 0 when that allocation fails.
  void SetSizeDiscard(uint64_t n) {
    if (n == used) return;
    if (n > capacity) {
      DestroyStorage(items, capacity);
      uint64_t grown = capacity > UINT64_MAX / 2 ? UINT64_MAX : 2 * capacity;
      if (grown < n) grown = n;
      items = NewStorage(grown);
      capacity = items ? grown : 0;
      used = 0;
    }
    used = capacity ? n : 0;
  }

 private:
  // n default-initialised items; null for n = 0 or on failure.
  static T* NewStorage(uint64_t n) {
    if (n == 0) return nullptr;
    uint64_t bytes = SaturatingArrayBytes(n, sizeof(T));
    void* block = MemoryChecked ? AllocIfMemoryAvailable(bytes) : CheckedMalloc(bytes);
    if (!block) return nullptr;
    T* fresh = static_cast<T*>(block);
    for (uint64_t i = 0; i < n; ++i) new (fresh + i) T;
    return fresh;
  }

  static void DestroyStorage(T* storage, uint64_t n) {
    if (!storage) return;
    for (uint64_t i = n; i-- > 0;) storage[i].~T();
    CheckedFree(storage);
  }
};

using LIntArray = LArray<int32_t>;
using LDwordArray = LArray<uint32_t>;

// Changes the capacity of a 4-byte array keeping its contents.
inline void ResizeDwordArray(LDwordArray& array, uint64_t capacity) { array.SetCapacity(capacity); }

// Makes n items valid keeping the contents: a capacity below n grows to
// max(2 × capacity, n); used becomes n, or 0 when there is no storage.
inline void DwordArrayResize(LDwordArray& array, uint64_t n) {
  if (n == array.used) return;
  if (array.capacity < n) {
    uint64_t grown = array.capacity > UINT64_MAX / 2 ? UINT64_MAX : 2 * array.capacity;
    ResizeDwordArray(array, grown > n ? grown : n);
  }
  array.used = array.items ? n : 0;
}

// Appends n items (copied), growing the storage to at least twice its
// capacity; false, with the array unchanged, when it cannot grow.
template <typename T, bool MemoryChecked>
bool AppendItems(LArray<T, MemoryChecked>& array, const T* source, uint64_t n) {
  if (n > array.capacity - array.used) {
    if (n > UINT64_MAX / 2 - array.used) return false;
    uint64_t want = array.used + n;
    uint64_t grown = array.capacity * 2 > want ? array.capacity * 2 : want;
    if (grown < 16) grown = 16;
    LArray<T, MemoryChecked> bigger;
    bigger.SetCapacity(grown);
    if (bigger.capacity < grown) return false;
    for (uint64_t i = 0; i < array.used; ++i) bigger.items[i] = std::move(array.items[i]);
    bigger.used = array.used;
    array = std::move(bigger);
  }
  for (uint64_t i = 0; i < n; ++i) array.items[array.used + i] = source[i];
  array.used += n;
  return true;
}

template <typename T, bool MemoryChecked>
bool AppendItem(LArray<T, MemoryChecked>& array, const T& item) {
  return AppendItems(array, &item, 1);
}
