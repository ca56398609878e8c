/*
 * Fills buffers with zero samples while counting the frames handed out, and turns milliseconds
 * into frame counts.
 */
#include "project/clips/SilenceSource.h"

#include <algorithm>

LTimedSilenceSource::LTimedSilenceSource(int32_t rate, int32_t channelCount, int64_t frames) : length(frames) {
  sampleRate = rate;
  channels = static_cast<uint8_t>(channelCount);
  DefaultInvalidFormat();
  peakBound = 0.0f;
}

void LTimedSilenceSource::Read(float* buffer, int64_t frames) {
  std::fill(buffer, buffer + frames * channels, 0.0f);
  position += frames;
}

// Whole seconds and the rest are scaled apart, which keeps the products small: 1500 ms at 44100
// gives 44100 + 22050 = 66150.
int64_t MillisecondsToFrames(int64_t ms, int32_t rate) { return rate * (ms / 1000) + rate * (ms % 1000) / 1000; }
