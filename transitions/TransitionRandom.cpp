/*
 * Seeds and steps xorshift128; the added 1 keeps x_ nonzero, because an all-zero state would yield
 * only zeros.
 */
#include "transitions/TransitionRandom.h"

LXorshift128::LXorshift128(LLcgRandom& seeds) {
  x_ = static_cast<uint32_t>(seeds.Next()) + 1;
  y_ = static_cast<uint32_t>(seeds.Next());
  z_ = static_cast<uint32_t>(seeds.Next());
  w_ = static_cast<uint32_t>(seeds.Next());
}

uint32_t LXorshift128::Next() {
  uint32_t t = x_ ^ (x_ << 11);
  x_ = y_;
  y_ = z_;
  z_ = w_;
  w_ = w_ ^ (w_ >> 19) ^ t ^ (t >> 8);
  return w_;
}
