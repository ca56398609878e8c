/*
 * Fills one LSoundLevels, either measured from interleaved samples or set to silence, after
 * clamping the channel count to 0..255 so that it fits the byte it is stored in.
 */
#include "audio/SoundLevels.h"

#include "base/media/Decibels.h"

void MeasureSoundLevels(LSoundLevels* out, const float* samples, int64_t frames, int32_t channels) {
  if (channels > 255) channels = 255;
  if (channels < 0) channels = 0;
  out->count = static_cast<uint8_t>(channels);
  for (int32_t ch = 0; ch < channels; ++ch) PeakToDecibelByte(&out->levels[ch], ch, samples, frames, channels);
}

void SilentSoundLevels(LSoundLevels* out, int32_t channels) {
  if (channels > 255) channels = 255;
  if (channels < 0) channels = 0;
  out->count = static_cast<uint8_t>(channels);
  for (int32_t ch = 0; ch < channels; ++ch) out->levels[ch] = kSilenceDecibels;
}
