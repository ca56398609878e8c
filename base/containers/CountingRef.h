// LCountingRef: a handle of one pointer that counts itself in the object it
// holds. The object type supplies AddReference(T*) and ReleaseReference(T*)
// (found by argument-dependent look-up), which decide what a last release does.
#pragma once

#include <atomic>
#include <utility>

template <typename T>
class LCountingRef {
 public:
  LCountingRef() = default;
  // Takes a reference: the first one when the object is new.
  explicit LCountingRef(T* object) : object_(object) {
    if (object_) AddReference(object_);
  }
  LCountingRef(const LCountingRef& other) : LCountingRef(other.object_) {}
  LCountingRef(LCountingRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ~LCountingRef() { Clear(); }

  // Takes the other object, then releases the old one.
  LCountingRef& operator=(const LCountingRef& other) {
    if (other.object_ != object_) {
      T* old = object_;
      object_ = other.object_;
      if (object_) AddReference(object_);
      if (old) ReleaseReference(old);
    }
    return *this;
  }
  LCountingRef& operator=(LCountingRef&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
      if (old) ReleaseReference(old);
    }
    return *this;
  }

  // Empties the handle, then releases what it held.
  void Clear() {
    if (T* old = std::exchange(object_, nullptr)) ReleaseReference(old);
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// The counting of objects with a std::atomic<int32_t> refCount, for their
// AddReference and ReleaseReference. The last release deletes the object,
// except a permanent one (a shared null object in static storage), whose count
// is raised back so that it is never destroyed.
template <typename T>
void AddCountedReference(T* object) {
  object->refCount.fetch_add(1, std::memory_order_relaxed);
}

template <typename T>
void ReleaseCountedReference(T* object, const T* permanent = nullptr) {
  if (object->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (object == permanent) {
    object->refCount.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  delete object;
}
