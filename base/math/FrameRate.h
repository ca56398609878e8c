// Frame rates (frames per second, double) turned into millisecond positions,
// 100-nanosecond frame durations and rational time bases for encoders.
#pragma once

#include <cstdint>

#include "base/math/Rational.h"

// A rate whose magnitude is at most 2^-52 counts as zero.
bool IsZeroFrameRate(double fps);

// floor(frames * 1000 / fps + 0.5); 0 for a zero rate.
int64_t FramesToMilliseconds(int32_t frames, double fps);
// 10000000 / fps + 0.5 cut toward zero; 0 for a zero rate.
int64_t FrameDuration100ns(double fps);
// 1000 / fps; 0 for a zero rate.
double FrameDurationMs(double fps);

// The length of one frame in seconds as a fraction with a denominator of at
// most 65535: 29.97 gives 100/2997, 30000/1001 gives 1001/30000, and a rate
// that yields no fraction gives 1/30.
void FpsToTimeBase(double fps, LRational* out);
