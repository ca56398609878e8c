// Telling voice from music by the waveform peaks of a cache entry: votes of
// level histograms over 15-second windows, and a rhythm test on the
// envelope's onsets when the votes are not clear.
#pragma once

#include <cstdint>
#include <vector>

// The class (0 undetermined, 1 voice, 2 music, 3 neither) of an envelope of
// peak bytes (one per 256 frames) at a sample rate.
int32_t ClassifyEnvelope(const std::vector<uint8_t>& envelope, int32_t rate);
// The same for a ".grf" file of channels channels: 0 when it cannot be read.
int32_t ClassifyAudioType(int32_t channels, int32_t rate, const char16_t* grfPath);
