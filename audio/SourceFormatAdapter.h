// The way a stream is brought to a sample rate and channel count. Streams of
// this folder that combine inputs of different formats call it; it goes to
// ConvertAudioSourceFormat (SourceFormatConversion.h) unless a test has put
// a double in its place.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

using LSourceFormatConverter = void (*)(int32_t rate, uint8_t channels, LAudioSourceRef* source);

// Null puts ConvertAudioSourceFormat back.
void SetSourceFormatConverter(LSourceFormatConverter converter);

// Replaces *source in place by a stream of that rate and channel count
// through the converter. An empty handle stays empty; a stream already in
// that format is kept.
void AdaptSourceFormat(int32_t rate, uint8_t channels, LAudioSourceRef* source);
