// The AAC numbers the audio encoders and writers share: the sampling
// frequency index of a rate, the nearest AAC rate, and the two-byte
// AudioSpecificConfig of AAC LC.
#pragma once

#include <cstdint>

int32_t AacSampleRateIndex(int32_t rate);
int32_t SnapAacSampleRate(int32_t rate);
// Object type 2, the rate's index, the channel configuration (the count's
// place in 0, 1, 2, 3, 4, 5, 6, 8; 8 when it is not there), as a big-endian value.
uint16_t AacAudioSpecificConfig(int32_t rate, int32_t channels);
