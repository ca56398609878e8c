// Whole-decibel levels as signed bytes (-127 means silence throughout the
// system): the shared amplitude and power tables indexed by such bytes, and
// the conversion of a channel's peak into one.
#pragma once

#include <cstdint>

inline constexpr int8_t kSilenceDecibels = -127;

// Each table has 256 entries for d = -128 .. 127 and the pointer stands at
// entry d = 0, so table[d] works for any decibel byte: amplitude 10^(d/20),
// power 10^(d/10), and 0 for -128 and -127.
struct LDecibelTables {
  const float* amplitude;
  const float* power;
};

// Built once, on the first call (safe from any thread).
const LDecibelTables* GetDecibelTables();

// The peak |sample| of one channel of interleaved frames as whole decibels,
// rounded half away from zero, -127 below 4.467e-7 (and for anything at or
// below -127 dB), at most 127. Stored in *out and returned.
int8_t PeakToDecibelByte(int8_t* out, int32_t channel, const float* samples, int64_t frames,
                         int32_t channels);
