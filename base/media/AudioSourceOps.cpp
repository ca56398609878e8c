/*
 * Answers questions about a handle's stream and passes seeks and reads on to it. Each function
 * that takes a handle tests for an empty one, directly or through another function here, before it
 * touches the stream. The millisecond functions join the two time conversions to the stream's own
 * rate.
 */
#include "base/media/AudioSourceOps.h"

#include <cstring>

int64_t MillisecondsToSamples(const int64_t& milliseconds, int32_t rate) {
  if (rate <= 0) return 0;
  // 1500 ms at 44100 gives 44100 × 1 + 44100 × 500 / 1000 = 66150 frames.
  return rate * (milliseconds / 1000) + rate * (milliseconds % 1000) / 1000;
}

// Whole seconds first, so the product cannot overflow for long media.
int64_t SamplesToMilliseconds(int64_t frames, int32_t rate) {
  if (rate <= 0) return 0;
  return frames / rate * 1000 + frames % rate * 1000 / rate;
}

int32_t GetSourceSampleRate(const LAudioSourceRef& source) { return source ? source->sampleRate : 44100; }

int32_t GetSourceChannelCount(const LAudioSourceRef& source) { return source ? source->channels : 1; }

bool IsSourceUsable(const LAudioSourceRef& source) {
  return source && source->state == kAudioStateUsable;
}

bool IsSourceUnusable(const LAudioSourceRef& source) { return !IsSourceUsable(source); }

bool IsSourceAtEnd(const LAudioSourceRef& source) {
  if (!source) return true;
  // A position beyond the end counts too. The shared silent source, with position and length 0, is
  // at its end from the start.
  return source->GetPosition() >= source->GetLength();
}

void SeekSourceMs(const LAudioSourceRef& source, const int64_t& milliseconds) {
  if (!source) return;
  source->Seek(MillisecondsToSamples(milliseconds, source->sampleRate));
}

int64_t GetSourcePositionMs(const LAudioSourceRef& source) {
  return source ? SamplesToMilliseconds(source->GetPosition(), source->sampleRate) : 0;
}

int64_t GetSourceLengthMs(const LAudioSourceRef& source) {
  return source ? SamplesToMilliseconds(source->GetLength(), source->sampleRate) : 0;
}

void ReadSamplesOrSilence(const LAudioSourceRef& source, float* buffer, int64_t frames) {
  if (source) {
    source->Read(buffer, frames);
  } else if (frames > 0) {
    std::memset(buffer, 0, static_cast<size_t>(frames) * sizeof(float));
  }
}

void ReadSamplesOrSilenceInto(const LAudioSourceRef& source, float** buffer, int64_t frames) {
  ReadSamplesOrSilence(source, *buffer, frames);
}
