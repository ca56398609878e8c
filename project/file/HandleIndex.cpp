/*
 * An open-addressing hash table in which key 0 marks an empty slot. Add, Find and Remove start at
 * a handle's home slot and step forward, wrapping at the end, until they meet the handle or an
 * empty slot. That works only while no probe run has a hole and some slot is empty, so Add grows
 * the table early and Remove closes the gap it makes. The objects are not owned.
 */
#include "project/file/HandleIndex.h"

#include "base/containers/CheckedAlloc.h"

LHandleIndex::~LHandleIndex() { Clear(); }

void LHandleIndex::Clear() {
  CheckedFree(slots_);
  slots_ = nullptr;
  capacity_ = used_ = 0;
}

// Folds high bits of the product into the low ones that the mask keeps. The capacity must not be
// 0.
uint64_t LHandleIndex::Home(LHandle handle) const {
  uint64_t h = static_cast<uint64_t>(handle) * 0x9E3779B97F4A7C15ull;
  return (h ^ (h >> 29)) & (capacity_ - 1);
}

bool LHandleIndex::Grow() {
  const uint64_t fresh = capacity_ ? capacity_ * 2 : 64;
  auto* grown = static_cast<Slot*>(CheckedMalloc(fresh * sizeof(Slot)));
  if (!grown) return false;
  for (uint64_t i = 0; i < fresh; ++i) grown[i] = Slot{0, nullptr};
  Slot* old = slots_;
  const uint64_t oldCapacity = capacity_;
  slots_ = grown;
  capacity_ = fresh;
  // Home slots depend on the capacity, so entries are placed anew instead of copied across.
  for (uint64_t i = 0; i < oldCapacity; ++i) {
    if (old[i].key == 0) continue;
    uint64_t at = Home(old[i].key);
    while (slots_[at].key != 0) at = (at + 1) & (capacity_ - 1);
    slots_[at] = old[i];
  }
  CheckedFree(old);
  return true;
}

bool LHandleIndex::Add(LHandle handle, void* object) {
  if (handle == 0) return false;
  // Growth keeps the table at most three quarters full: with 64 slots the 49th entry doubles it.
  // An empty table gets its first slots here too.
  if ((used_ + 1) * 4 > capacity_ * 3 && !Grow()) return false;
  uint64_t at = Home(handle);
  while (slots_[at].key != 0) {
    if (slots_[at].key == handle) return false;
    at = (at + 1) & (capacity_ - 1);
  }
  slots_[at] = Slot{handle, object};
  ++used_;
  return true;
}

void* LHandleIndex::Find(LHandle handle) const {
  if (handle == 0 || !slots_) return nullptr;
  for (uint64_t at = Home(handle);; at = (at + 1) & (capacity_ - 1)) {
    if (slots_[at].key == handle) return slots_[at].value;
    if (slots_[at].key == 0) return nullptr;
  }
}

void LHandleIndex::Remove(LHandle handle) {
  if (handle == 0 || !slots_) return;
  uint64_t at = Home(handle);
  while (slots_[at].key != handle) {
    if (slots_[at].key == 0) return;
    at = (at + 1) & (capacity_ - 1);
  }
  // Backward shift: later members of the probe run move into the hole.
  uint64_t hole = at;
  for (uint64_t next = (hole + 1) & (capacity_ - 1); slots_[next].key != 0; next = (next + 1) & (capacity_ - 1)) {
    const uint64_t home = Home(slots_[next].key);
    // An entry may fill the hole unless its home lies after the hole, up to its own slot. With the
    // hole at 5 and the entry at 7, home 5 moves and home 6 stays; the second case is the wrapped
    // run.
    const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
    if (movable) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = Slot{0, nullptr};
  --used_;
}
