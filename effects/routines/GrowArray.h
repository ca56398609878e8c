// LGrowArray: element storage that at least doubles when it must grow and
// keeps nothing across a growth (callers refill it after Resize).
#pragma once

#include <cstdint>
#include <memory>
#include <new>

template <typename T>
class LGrowArray {
 public:
  // A new size: growing past the capacity takes max(2 x capacity, n) new
  // elements (contents not kept); an allocation failure leaves capacity 0
  // and size 0.
  void Resize(int64_t n) {
    if (n == size_) return;
    if (n > capacity_) {
      const int64_t grown = capacity_ * 2 > n ? capacity_ * 2 : n;
      data_.reset(new (std::nothrow) T[static_cast<size_t>(grown)]);
      capacity_ = data_ ? grown : 0;
    }
    size_ = n <= capacity_ ? n : 0;
  }

  int64_t Size() const { return size_; }
  int64_t Capacity() const { return capacity_; }
  T* Data() { return data_.get(); }
  T& operator[](int64_t i) { return data_[static_cast<size_t>(i)]; }

 private:
  std::unique_ptr<T[]> data_;
  int64_t size_ = 0;
  int64_t capacity_ = 0;
};
