// LSoundLevels: the per-channel peak levels a player reports with each
// finished block (whole decibels, -127 silence), and the rule every output
// back end measures them by.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct LSoundLevels {
  uint8_t count = 0;  // channels (at most 255 here: the byte's range)
  int8_t levels[256] = {};
};
#pragma pack(pop)

// Levels of n interleaved frames of `channels` channels into *out.
void MeasureSoundLevels(LSoundLevels* out, const float* samples, int64_t frames, int32_t channels);
// count channels, each at -127.
void SilentSoundLevels(LSoundLevels* out, int32_t channels);
