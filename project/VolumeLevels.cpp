/*
 * Computes gains in decibels from linear factors through 20·log10, with -127 wherever the
 * logarithm would have no finite value.
 */
#include "project/VolumeLevels.h"

#include <cmath>

namespace {
constexpr float kSilence = -127.0f;
}

float VolumeToDecibels(double level) {
  const double floor = std::pow(10.0, -6.35);
  // Level 1 makes x 1, so 0 dB; level 0 leaves 10^-6.35, which is 20 · -6.35 = -127 dB.
  double x = (1.0 - floor) * level + floor;
  return x > 0.0 ? static_cast<float>(20.0 * std::log10(x)) : kSilence;
}

float ScaleDecibels(float decibels, double factor) {
  double linear = std::pow(10.0, decibels / 20.0) * factor;
  return linear > 0.0 ? static_cast<float>(20.0 * std::log10(linear)) : kSilence;
}
