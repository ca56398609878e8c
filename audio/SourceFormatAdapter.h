// The way a stream is brought to a sample rate and channel count
// (ConvertAudioSourceFormat of the rate and channel converters). Streams of
// this folder that combine inputs of different formats call it; the
// converters register their implementation when they start, tests a double.
#pragma once

#include <cstdint>

#include "base/AudioSource.h"

using LSourceFormatConverter = void (*)(int32_t rate, uint8_t channels, LAudioSourceRef* source);
void SetSourceFormatConverter(LSourceFormatConverter converter);

// Replaces *source in place by a stream of that rate and channel count
// through the registered converter. An empty handle stays empty; a stream
// already in that format is kept. Without a converter any other stream
// becomes a silent stream of state 2, so audio of the wrong format is never
// passed on.
void AdaptSourceFormat(int32_t rate, uint8_t channels, LAudioSourceRef* source);
