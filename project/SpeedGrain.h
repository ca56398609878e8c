// Rounding a playback speed to the steps the time stretch of the sound can
// play exactly, so picture and sound keep the same length.
#pragma once

#include <cstdint>

// A speed within 2^-52 of 0 gives the length; a sample rate of 0 or less the
// speed unchanged; otherwise |speed| rounded to a multiple of 8 / N, N the
// smallest power of two of at least 8 not below three quarters of rate/32 (the
// speed unchanged when that rounds to 0), with the speed's sign.
double RoundSpeedToStretchGrain(double speed, int64_t length, int32_t sampleRate);
