// Random numbers of the grain, film and drop nodes: Marsaglia's xorshift128
// step, seeded either from fixed words (repeatable pictures) or from the
// calling thread's own generator (grain that changes from frame to frame).
// Each thread has its own generator, so render threads never share state.
#pragma once

#include <cstdint>

struct LXorshiftState {
  uint32_t x = 1, y = 0, z = 0, w = 0;

  uint32_t Next() {
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
  }
};

// A state drawn from the calling thread's generator (never all zero).
LXorshiftState DrawThreadXorshift();

// A value 0..32767 of the calling thread's generator.
int32_t NextThreadRandom();
