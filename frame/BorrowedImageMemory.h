// LBorrowedImageMemory: an image store over pixels that stay in their
// producer's memory (a capture device's frame), which the store never frees.
#pragma once

#include <cstdint>

#include "frame/ImageStore.h"

// Kind 1 but not movable, so another buffer copies the pixels rather than
// taking the memory over.
class LBorrowedImageMemory : public LImageStore {
 public:
  LBorrowedImageMemory(uint8_t* data, uint64_t capacity)
      : LImageStore(kImageStoreHeap, 0, data), capacity(capacity) {}
  // A request of kind 1 for at most the capacity (when one was given).
  bool CanReuse(uint32_t kind, uint64_t bytes) const override {
    return kind == kImageStoreHeap && capacity != 0 && bytes <= capacity;
  }

  uint64_t capacity;  // bytes; 0 when not given
};
