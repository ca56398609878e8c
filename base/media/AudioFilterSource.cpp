/*
 * Sets a filter stream up from the stream it wraps and releases that stream at the end.
 */
#include "base/media/AudioFilterSource.h"

LAudioFilterSource::LAudioFilterSource(const LAudioSourceRef& wrapped) {
  LAudioSource* from = wrapped.get();
  sampleRate = from ? from->sampleRate : 44100;
  channels = from ? from->channels : 1;
  peakBound = from ? from->peakBound : 16.0f;
  state = kAudioStateUsable;
  DefaultInvalidFormat();
  source = from ? wrapped : LAudioSourceRef(GetSilentAudioSource());
  // Comes after DefaultInvalidFormat, so a missing source overrides the defaulted-format state.
  if (!from || from->state != kAudioStateUsable) state = kAudioStateSourceMissing;
}

LAudioFilterSource::~LAudioFilterSource() { source.Clear(); }
