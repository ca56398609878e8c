// The time-stretch granularity of speeds.
#include "project/SpeedGrain.h"

#include <cmath>

double RoundSpeedToStretchGrain(double speed, int64_t length, int32_t sampleRate) {
  if (std::fabs(speed) <= 0x1p-52) return static_cast<double>(length);
  if (sampleRate <= 0) return speed;
  // At 48000 Hz target is 1500 - 375 = 1125, so n stops at 2048 and steps is 256; a speed of 1.3
  // becomes 333 / 256, about 1.3008.
  const int32_t target = sampleRate / 32 - (sampleRate / 32) / 4;
  int64_t n = 8;
  while (n < target) n *= 2;
  const double steps = static_cast<double>(n) / 8.0;
  const double rounded = std::round(std::fabs(speed) * steps) / steps;
  // At 256 steps a speed of 0.001 rounds to 0, which would stop playback.
  if (rounded == 0.0) return speed;
  return speed < 0 ? -rounded : rounded;
}
