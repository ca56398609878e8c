/*
 * Draws 15-bit numbers from a per-thread generator and builds xorshift states from four of them.
 */
#include "effects/kernels/ThreadRandom.h"

#include <random>

namespace {

// Seeded once per thread from the system's entropy.
std::minstd_rand& ThreadGenerator() {
  thread_local std::minstd_rand generator([] {
    std::random_device device;
    return device();
  }());
  return generator;
}

}  // namespace

int32_t NextThreadRandom() { return static_cast<int32_t>(ThreadGenerator()() & 0x7FFF); }

LXorshiftState DrawThreadXorshift() {
  LXorshiftState s;
  // Adding 1 keeps this word nonzero, since xorshift never leaves an all-zero state.
  s.x = static_cast<uint32_t>(NextThreadRandom()) + 1;
  s.y = static_cast<uint32_t>(NextThreadRandom());
  s.z = static_cast<uint32_t>(NextThreadRandom());
  s.w = static_cast<uint32_t>(NextThreadRandom());
  return s;
}
