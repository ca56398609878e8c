/*
 * Implements the heap and held-memory stores and the makers for four kinds of store. A heap store
 * whose block was refused is still a valid object with null data, so the makers report only a
 * failure to allocate the object itself.
 */
#include "frame/ImageStore.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

namespace {

constexpr uint64_t kAlignment = 64;

template <typename T>
T* Report(T* p) {
  if (!p) ReportAllocationFailure();
  return p;
}

}  // namespace

LImageMemory::LImageMemory(uint64_t n) : LImageStore(kImageStoreHeap, 1, nullptr) {
  // Refuses sizes to which the alignment reserve cannot be added without overflow.
  if (n == 0 || n > UINT64_MAX - kAlignment) return;
  block = AllocIfMemoryAvailable(n + kAlignment);
  if (!block) return;
  capacity = n;
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  // An address with remainder 16 moves up by 48; the outer remainder turns a shift of 64 into 0.
  data = static_cast<uint8_t*>(block) + ((kAlignment - address % kAlignment) % kAlignment);
}

// Frees block, not data, which may have been moved up for alignment.
LImageMemory::~LImageMemory() { CheckedFree(block); }

bool LImageMemory::CanReuse(uint32_t k, uint64_t value) const {
  // A block of 1000 bytes serves requests of 500 to 1000, so small images do not tie up large
  // blocks.
  return k == kImageStoreHeap && value <= capacity && value >= (capacity >> 1);
}

LImageHeldMemory::LImageHeldMemory(LMemoryHolder* holder, uint8_t* data)
    : LImageStore(kImageStoreHeld, 1, data), holder(holder) {
  if (holder) holder->AddRef();
}

LImageHeldMemory::~LImageHeldMemory() {
  if (holder) holder->Release();
}

bool LImageHeldMemory::CanReuse(uint32_t k, uint64_t value) const {
  return k == kImageStoreHeld && value == reinterpret_cast<uint64_t>(holder);
}

LImageMemory* NewImageMemory(uint64_t capacity) {
  return Report(new (std::nothrow) LImageMemory(capacity));
}

LImageHeldMemory* NewImageHeldMemory(LMemoryHolder* holder, uint8_t* data) {
  return Report(new (std::nothrow) LImageHeldMemory(holder, data));
}

LImageExternalMemory* NewImageExternalMemory(uint8_t* data) {
  return Report(new (std::nothrow) LImageExternalMemory(data));
}

LImageStore* NewLazyImageStore() {
  return Report(new (std::nothrow) LImageStore(kImageStoreLazy, 1, nullptr));
}
