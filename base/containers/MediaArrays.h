// Small containers of the media code: element-wise copies and the ring of
// 8-byte items of the video sink. (Its growable arrays are LArray, base/containers/Array.h;
// its memory-checked sample tables come from AllocArrayIfMemoryAvailable.)
#pragma once

#include <cstdint>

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
