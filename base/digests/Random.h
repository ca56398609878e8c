// Random numbers: a generator of small values per thread for effects and
// seeds, and the fast xoshiro256** generator for unique names.
#pragma once

#include <cstdint>

// The per-thread generator: a linear congruential generator with values 0 to
// kRandomMax, its state kept per thread so threads never share or disturb
// one another's sequences.
inline constexpr int32_t kRandomMax = 32767;

// Seeds the calling thread from the process id, the clock, the time and the
// thread id, and marks it seeded.
void SeedRandomForThread();
// Seeds the calling thread with a fixed value (reproducible sequences).
void SeedRandomForThreadWith(uint32_t seed);
// The next value of the calling thread's sequence, seeding it on first use.
int32_t RandomForThread();

// Four seeds for effect render nodes, from the calling thread's generator;
// the first is increased by 1 so that it is never 0.
void MakeRandomSeeds(uint32_t seeds[4]);

// The fast generator's state: never all zero.
struct LFastRandomState {
  uint64_t s[4];
};

// Fills the process-wide state from the system's cryptographic source and
// returns it (the user-interface thread's; not for other threads).
LFastRandomState* SeedFastRandom();
// One xoshiro256** step.
uint64_t FastRandomNext(LFastRandomState* state);
