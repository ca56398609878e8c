/*
 * Holds two independent generators. The small one keeps its state per thread and seeds itself on
 * the first draw; the fast one steps whatever state it is given, normally the single process-wide
 * one filled by SeedFastRandom.
 */
#include "base/digests/Random.h"

#include <ctime>

#include "platform/Clock.h"
#include "platform/ProcessId.h"
#include "platform/SecureRandom.h"
#include "platform/Thread.h"

namespace {

// Per-thread, where the process-wide rand() would let threads disturb one
// another (and take a lock on every call).
thread_local uint32_t t_state = 1;
// A separate flag is needed because any state value, including 1, is a valid seed.
thread_local bool t_seeded = false;

LFastRandomState g_fastState;

uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void SeedRandomForThreadWith(uint32_t seed) {
  t_state = seed;
  t_seeded = true;
}

void SeedRandomForThread() {
  SeedRandomForThreadWith(PlatformCurrentProcessId() ^ PlatformTickCount() ^ static_cast<uint32_t>(time(nullptr)) ^
                          (PlatformCurrentThreadId() << 18));
}

int32_t RandomForThread() {
  if (!t_seeded) SeedRandomForThread();
  t_state = t_state * 214013u + 2531011u;
  // Bits 16 to 30 are returned, as the low bits of such a generator repeat quickly. Seed 1 gives
  // 41 first.
  return static_cast<int32_t>((t_state >> 16) & kRandomMax);
}

void MakeRandomSeeds(uint32_t seeds[4]) {
  for (int i = 0; i < 4; ++i) seeds[i] = static_cast<uint32_t>(RandomForThread());
  seeds[0] += 1;
}

LFastRandomState* SeedFastRandom() {
  uint32_t draws[8] = {};
  SecureRandomBytes(draws, sizeof draws);
  for (int i = 0; i < 4; ++i) g_fastState.s[i] = (static_cast<uint64_t>(draws[2 * i]) << 32) | draws[2 * i + 1];
  // From an all-zero state the generator would return 0 forever.
  if (!(g_fastState.s[0] | g_fastState.s[1] | g_fastState.s[2] | g_fastState.s[3])) g_fastState.s[0] = 1;
  return &g_fastState;
}

uint64_t FastRandomNext(LFastRandomState* state) {
  uint64_t* s = state->s;
  // The result comes from s[1] before the step below changes it.
  uint64_t result = RotateLeft(s[1] * 5, 7) * 9;
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = RotateLeft(s[3], 45);
  return result;
}
