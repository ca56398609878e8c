// The small operations other subsystems apply to an audio source handle:
// format, state, end test, millisecond positions and reading with silence as
// the fallback. An empty handle behaves as a mono 44100 Hz stream of length 0.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

// rate × (ms / 1000) + rate × (ms mod 1000) / 1000 with truncating division,
// so long times do not overflow; 0 when rate ≤ 0.
int64_t MillisecondsToSamples(const int64_t& milliseconds, int32_t rate);
// The inverse: frames / rate × 1000 + (frames mod rate) × 1000 / rate,
// truncating; 0 when rate ≤ 0.
int64_t SamplesToMilliseconds(int64_t frames, int32_t rate);

int32_t GetSourceSampleRate(const LAudioSourceRef& source);
int32_t GetSourceChannelCount(const LAudioSourceRef& source);
// True when the handle holds a stream whose state is 0.
bool IsSourceUsable(const LAudioSourceRef& source);
bool IsSourceUnusable(const LAudioSourceRef& source);
// Position ≥ length; true for an empty handle.
bool IsSourceAtEnd(const LAudioSourceRef& source);
// Seeks to the time at the stream's rate (frame 0 when the rate is not
// positive); nothing for an empty handle.
void SeekSourceMs(const LAudioSourceRef& source, const int64_t& milliseconds);
// Position and length in milliseconds; 0 for an empty handle or a bad rate.
int64_t GetSourcePositionMs(const LAudioSourceRef& source);
int64_t GetSourceLengthMs(const LAudioSourceRef& source);
// Reads from the stream; an empty handle zeroes the first frames values.
void ReadSamplesOrSilence(const LAudioSourceRef& source, float* buffer, int64_t frames);
void ReadSamplesOrSilenceInto(const LAudioSourceRef& source, float** buffer, int64_t frames);
