// Appending to an LArray: the storage grows to the larger of twice its
// capacity and the count needed, and a failed growth keeps what the array
// holds (LArray's own resize would empty it).
#pragma once

#include <utility>

#include "base/containers/Array.h"

// False when memory runs out (reported); the value is then left out.
template <typename T>
bool AppendToArray(LArray<T>& array, const T& value) {
  if (array.used == array.capacity) {
    const uint64_t needed = array.used + 1;
    LArray<T> grown;
    grown.SetCapacity(array.capacity * 2 > needed ? array.capacity * 2 : needed);
    if (!grown.items) return false;
    for (uint64_t i = 0; i < array.used; ++i) grown[i] = std::move(array[i]);
    grown.used = array.used;
    array = std::move(grown);
  }
  array[array.used++] = value;
  return true;
}
