// Slots that own one object through a plain pointer: deleting, moving and
// taking the object. Deleting goes through the object's (virtual)
// destructor.
#pragma once

#include <utility>

template <typename T>
void DeleteOwned(T*& slot) {
  delete std::exchange(slot, nullptr);
}

// Destroys the slot's object, takes the source's and clears the source;
// nothing when both are the same slot.
template <typename T>
void MoveOwned(T*& slot, T*& source) {
  if (&slot == &source) return;
  T* taken = std::exchange(source, nullptr);
  delete std::exchange(slot, taken);
}

// Hands the object over and clears the slot.
template <typename T>
[[nodiscard]] T* TakeOwned(T*& slot) {
  return std::exchange(slot, nullptr);
}
