// Made-up recordings for the spectral tests: speech-like noise bursts of
// 80 ms every 200 ms at levels varying over 30 dB, optionally ringing out
// with an exponential tail of the given RT60 (seconds; 0 dry), over a faint
// noise floor.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/threads/SilentProgressSink.h"

// A progress sink that answers "cancelled" after the given number of asks.
class LCancelAfter final : public LSilentProgressSink {
 public:
  explicit LCancelAfter(int asks) : asks(asks) {}
  bool IsCancelled() override { return --asks < 0; }
  int asks;
};

inline std::vector<float> NoiseBursts(int64_t frames, int32_t rate, double rt60) {
  std::vector<float> out(static_cast<size_t>(frames));
  uint32_t seed = 12345;
  auto noise = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  };
  const int64_t period = rate / 5, burst = rate * 2 / 25;
  uint32_t levelSeed = 777;
  double level = 0.5;
  // Decay per frame: -60 dB over rt60 seconds.
  const double k = rt60 > 0 ? std::pow(10.0, -3.0 / (rt60 * rate)) : 0.0;
  double tail = 0.0;
  for (int64_t f = 0; f < frames; ++f) {
    if (f % period == 0) {
      levelSeed = levelSeed * 1664525u + 1013904223u;
      level = 0.5 * std::pow(10.0, -1.5 * double(levelSeed >> 8) / 16777216.0);
    }
    const bool on = f % period < burst;
    tail = on ? level : std::max(tail * k, 0.0);
    out[f] = 0.001f * noise() + static_cast<float>(on ? level : tail) * noise();
  }
  return out;
}
