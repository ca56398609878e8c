#include "mainwindow/CommandRing.h"

void LCommandRing::Record(uint16_t id) {
  ids_[count_ % kSize] = id;
  ++count_;
  // Keep the position inside one turn past the ring so it never overflows.
  if (count_ >= 2 * kSize) count_ -= kSize;
}

uint16_t LCommandRing::At(int32_t i) const {
  if (i < 0 || i >= Count()) return 0;
  int32_t start = count_ < kSize ? 0 : count_ % kSize;
  return ids_[(start + i) % kSize];
}
