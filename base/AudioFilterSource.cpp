/*
 * Sets up a filter so that it has a positive rate, at least one channel and a source to read, even
 * when the wrapped stream is null.
 */
#include "base/AudioFilterSource.h"

LAudioFilterSource::LAudioFilterSource(const LAudioSourceRef& wrapped) {
  LAudioSource* from = wrapped.get();
  sampleRate = from ? from->sampleRate : 44100;
  channels = from ? from->channels : 1;
  peakBound = from ? from->peakBound : 16.0f;
  state = kAudioStateUsable;
  if (sampleRate <= 0) {
    sampleRate = 44100;
    state = kAudioStateFormatDefaulted;
  }
  if (channels == 0) {
    channels = 1;
    state = kAudioStateFormatDefaulted;
  }
  source = from ? wrapped : LAudioSourceRef(GetSilentAudioSource());
  // Comes last, so a missing source overrides a defaulted format.
  if (!from || from->state != kAudioStateUsable) state = kAudioStateSourceMissing;
}

LAudioFilterSource::~LAudioFilterSource() { source.Clear(); }
