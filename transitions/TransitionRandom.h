// Repeatable random numbers of the transition masks: a per-instance linear
// congruential generator with the classic run-time library sequence (state
// x 214013 + 2531011, values in bits 16 to 30) and Marsaglia's xorshift128
// seeded from it. Per instance, so a mask never depends on another thread's
// use of a process-wide generator.
#pragma once

#include <cstdint>

class LLcgRandom {
 public:
  explicit LLcgRandom(uint32_t seed) : state_(seed) {}
  // The next value 0..32767.
  int32_t Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_;
};

class LXorshift128 {
 public:
  // x = first value + 1, then y, z and w from the next three values.
  explicit LXorshift128(LLcgRandom& seeds);
  uint32_t Next();

 private:
  uint32_t x_, y_, z_, w_;
};

// The fixed seeds: the puzzle's, and the one of the random wipe masks, so
// that preview and export draw the same mask.
inline constexpr uint32_t kPuzzleMaskSeed = 1264302761u;
inline constexpr uint32_t kRandomWipeMaskSeed = 1u;
