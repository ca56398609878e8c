// The last 64 commands of the main window, oldest first, for crash reports.
#pragma once

#include <cstdint>

class LCommandRing {
 public:
  static constexpr int32_t kSize = 64;
  void Record(uint16_t id);
  int32_t Count() const { return count_ < kSize ? count_ : kSize; }
  // The i-th kept command, 0 the oldest.
  uint16_t At(int32_t i) const;

 private:
  uint16_t ids_[kSize] = {};
  int32_t count_ = 0;  // commands recorded so far
};
