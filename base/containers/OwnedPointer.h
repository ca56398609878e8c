// Owner fields that hold one object: replacing an owned object, releasing a
// held reference-counted interface, and the one Release that the system's own
// reference-counted objects share.
#pragma once

#include <atomic>
#include <cstdint>

// When p differs from the held object, deletes the old one through its virtual
// destructor and stores p.
template <typename T>
void ResetOwnedPointer(T*& field, T* p) {
  if (field == p) return;
  T* old = field;
  field = p;
  delete old;
}

// The same for objects destroyed by a function of their own (destroy(object)
// runs their class destructor and frees them).
template <typename T, typename Destroy>
void ResetOwnedPointer(T*& field, T* p, Destroy destroy) {
  if (field == p) return;
  T* old = field;
  field = p;
  if (old) destroy(old);
}

// Releases a held interface (anything with Release()) and clears the field.
template <typename T>
void SafeRelease(T*& field) {
  if (field) field->Release();
  field = nullptr;
}

// Base of the system's own reference-counted objects; a new object holds
// one reference for its creator.
class LRefCountedObject {
 public:
  LRefCountedObject() = default;
  LRefCountedObject(const LRefCountedObject&) = delete;
  LRefCountedObject& operator=(const LRefCountedObject&) = delete;
  virtual ~LRefCountedObject() = default;

  int32_t AddRef() { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  int32_t Release();

  std::atomic<int32_t> refCount{1};
};

// Decrements the count atomically; when it was 1 deletes the object through
// its virtual destructor. Returns the new count.
int32_t ReleaseComObject(LRefCountedObject* object);

inline int32_t LRefCountedObject::Release() { return ReleaseComObject(this); }
