/*
 * Converts between decibel bytes and linear values: one static object holds both tables, and a
 * separate scan turns a channel's peak into a byte.
 */
#include "base/media/Decibels.h"

#include <cmath>

namespace {

struct LDecibelStorage {
  float amplitude[256];
  float power[256];
  LDecibelTables tables;

  LDecibelStorage() {
    for (int d = -128; d <= 127; ++d) {
      bool silent = d <= kSilenceDecibels;
      // For d = -20 the entry at index 108 becomes 0.1.
      amplitude[d + 128] = silent ? 0.0f : powf(10.0f, static_cast<float>(0.05 * d));
      power[d + 128] = silent ? 0.0f : powf(10.0f, static_cast<float>(0.1 * d));
    }
    // These pointers lead into this same object, so a copy of it would still refer to the
    // original's arrays.
    tables = {amplitude + 128, power + 128};
  }
};

}  // namespace

const LDecibelTables* GetDecibelTables() {
  static const LDecibelStorage storage;
  return &storage.tables;
}

int8_t PeakToDecibelByte(int8_t* out, int32_t channel, const float* samples, int64_t frames,
                         int32_t channels) {
  float maximum = 0.0f, minimum = 0.0f;
  for (int64_t f = 0; f < frames; ++f) {
    float v = channels == 1 ? samples[f] : samples[f * channels + channel];
    if (v > maximum) maximum = v;
    if (v < minimum) minimum = v;
  }
  double peak = maximum > -minimum ? maximum : -minimum;
  int32_t level = kSilenceDecibels;
  // Keeps zero away from log10; no frames also end here as silence.
  if (peak >= 4.467e-7) {
    double db = 20.0 * std::log10(peak);
    // The cast truncates, so half is added away from zero: a peak of 0.5 gives -6.02 - 0.5 =
    // -6.52, hence -6.
    level = static_cast<int32_t>(db + (peak >= 1.0 ? 0.5 : -0.5));
    if (level <= kSilenceDecibels) level = kSilenceDecibels;
    if (level > 127) level = 127;
  }
  *out = static_cast<int8_t>(level);
  return *out;
}
