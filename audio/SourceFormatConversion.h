// ConvertAudioSourceFormat: brings a stream to a sample rate and channel
// count in place, chaining the channel converter and the resampler so that
// resampling always runs on the smaller channel count.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

// 1. fewer channels wanted: the channels are reduced first; 2. another rate
// (below 1 counts as 44100): resampled with the exact ratio; 3. any channel
// difference left: converted. An empty handle stays empty and a stream
// already in the format is kept as it is.
void ConvertAudioSourceFormat(int32_t rate, uint8_t channels, LAudioSourceRef* source);
