// Counted arrays: one heap block holding a signed 32-bit element count just
// before the elements. Owners keep the address of the first element (null is
// an absent array) and read the count from the four bytes in front of it.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

// Per-element-type deletion routines are instances of these templates: an
// element that owns something says so in its destructor, or the caller passes
// the per-element step (see DeleteCountedArray with a destroy function).
namespace counted_array_detail {

// Bytes in front of the first element: the count needs 4; elements that need
// stricter alignment get a header of their alignment with the count at its end,
// so they sit aligned in the block (unaligned access is undefined in C++).
template <typename T>
constexpr uint64_t HeaderBytes() {
  return alignof(T) > sizeof(int32_t) ? alignof(T) : sizeof(int32_t);
}

// 4 + n × size (plus padding); UINT64_MAX when that overflows or n does not
// fit the 32-bit count, so that the allocation fails.
template <typename T>
uint64_t BlockBytes(uint64_t n) {
  if (n > INT32_MAX) return UINT64_MAX;
  uint64_t bytes = SaturatingArrayBytes(n, sizeof(T));
  if (bytes > UINT64_MAX - HeaderBytes<T>()) return UINT64_MAX;
  return bytes + HeaderBytes<T>();
}

template <typename T>
void* BlockOf(T* first) {
  return reinterpret_cast<char*>(first) - HeaderBytes<T>();
}

// Stores the count and returns where the first element goes.
template <typename T>
T* PlaceCount(void* block, uint64_t n) {
  char* first = static_cast<char*>(block) + HeaderBytes<T>();
  int32_t count = static_cast<int32_t>(n);
  std::memcpy(first - sizeof(int32_t), &count, sizeof count);
  return reinterpret_cast<T*>(first);
}

}  // namespace counted_array_detail

template <typename T>
int32_t CountedArrayCount(const T* first) {
  int32_t count;
  std::memcpy(&count, reinterpret_cast<const char*>(first) - sizeof(int32_t), sizeof count);
  return count;
}

// A counted array of n elements, each made by init(place) (a placement new).
// Null, with nothing constructed, when the allocation fails; a memory-checked
// request is also refused when the system reports too little memory.
template <typename T, typename Init>
T* NewCountedArrayWith(uint64_t n, bool memoryChecked, Init init) {
  uint64_t bytes = counted_array_detail::BlockBytes<T>(n);
  void* block = memoryChecked ? AllocIfMemoryAvailable(bytes) : CheckedMalloc(bytes);
  if (!block) return nullptr;
  T* first = counted_array_detail::PlaceCount<T>(block, n);
  for (uint64_t i = 0; i < n; ++i) init(static_cast<void*>(first + i));
  return first;
}

// Elements value-initialised: zero for scalars and pointers, records get
// their member initialisers.
template <typename T>
T* NewCountedArray(uint64_t n) {
  return NewCountedArrayWith<T>(n, false, [](void* p) { new (p) T(); });
}

template <typename T>
T* NewCountedArrayChecked(uint64_t n) {
  return NewCountedArrayWith<T>(n, true, [](void* p) { new (p) T(); });
}

// Runs destroy(element) and then the element's destructor from the last
// element to the first, then frees the block. Null does nothing.
template <typename T, typename Destroy>
void DeleteCountedArray(T* first, Destroy destroy) {
  if (!first) return;
  for (int32_t i = CountedArrayCount(first); i-- > 0;) {
    destroy(first[i]);
    first[i].~T();
  }
  CheckedFree(counted_array_detail::BlockOf(first));
}

template <typename T>
void DeleteCountedArray(T* first) {
  DeleteCountedArray(first, [](T&) {});
}

// Frees the owner's array and puts a new one of n value-initialised elements
// in its place (null when that fails).
template <typename T>
void ResetCountedArray(T*& field, uint64_t n) {
  DeleteCountedArray(field);
  field = nullptr;
  field = NewCountedArray<T>(n);
}

// An array of owned polymorphic objects: each non-null one deleted.
template <typename T>
void DeleteOwnedPtrArray(T** first) {
  DeleteCountedArray(first, [](T*& p) {
    delete p;
    p = nullptr;
  });
}

// An array of reference-counted interface pointers: each non-null released.
template <typename T>
void DeleteComPtrArray(T** first) {
  DeleteCountedArray(first, [](T*& p) {
    if (p) p->Release();
    p = nullptr;
  });
}

// The owner field holds n null pointers; the previous array's block is freed
// (its pointers are not owned).
template <typename T>
void ResetPtrArray(T**& field, uint64_t n) {
  ResetCountedArray(field, n);
}

// Exactly four null slots; the previous array's non-null elements are
// destroyed by destroy(element) first (their class destructor and free).
template <typename T, typename Destroy>
void ResetPtrArray4(T**& field, Destroy destroy) {
  DeleteCountedArray(field, [&](T*& p) {
    if (p) destroy(p);
    p = nullptr;
  });
  field = nullptr;
  field = NewCountedArray<T*>(4);
}

// Frees a heap holder of a counted array of polymorphic objects: the elements
// (when there are any) and the block, then the holder itself.
template <typename T>
void DeleteOwnedArray(T** holder) {
  if (!holder) return;
  DeleteCountedArray(*holder);
  CheckedFree(holder);
}
