// A hash index from object handles to objects that the project readers keep
// while they load, so that every line's handle lookup takes constant time
// instead of a walk through whole lists. The first object entered under a
// handle stays (the answer of a walk in list order).
#pragma once

#include <cstdint>

#include "project/Handles.h"

class LHandleIndex {
 public:
  LHandleIndex() = default;
  ~LHandleIndex();
  LHandleIndex(const LHandleIndex&) = delete;
  LHandleIndex& operator=(const LHandleIndex&) = delete;

  // Enters the object unless the handle is 0 or already entered; false when
  // it was not entered (memory ran out, reported, or the handle is taken).
  bool Add(LHandle handle, void* object);
  void* Find(LHandle handle) const;
  void Remove(LHandle handle);
  void Clear();
  uint64_t Count() const { return used_; }

 private:
  struct Slot {
    LHandle key;
    void* value;
  };
  bool Grow();
  uint64_t Home(LHandle handle) const;

  Slot* slots_ = nullptr;
  uint64_t capacity_ = 0;  // a power of two
  uint64_t used_ = 0;
};
