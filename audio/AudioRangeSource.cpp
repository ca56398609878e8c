/*
 * Presents a stretch of another stream, given in milliseconds, as a stream of its own. The
 * constructor places the source at the start of the range, and Read then pulls from wherever the
 * source stands and silences what lies past the end.
 */
#include "audio/AudioRangeSource.h"

#include <algorithm>
#include <cstring>

#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"

// The silent stream stands in for a null source so that rate and channels can be read; the state
// still reports the source as missing.
LAudioRangeSource::LAudioRangeSource(const LAudioSourceRef& from, int64_t startMs, int64_t endMs)
    : source(from ? from : LAudioSourceRef(GetSilentAudioSource())) {
  sampleRate = source->sampleRate;
  channels = source->channels;
  peakBound = 16.0f;
  state = kAudioStateUsable;
  DefaultInvalidFormat();
  if (!from || from->state != kAudioStateUsable) state = kAudioStateSourceMissing;
  startFrame = MillisecondsToSamples(startMs, sampleRate);
  length = MillisecondsToSamples(endMs - startMs, sampleRate);
  source->Seek(startFrame);
}

void LAudioRangeSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  int64_t at = GetPosition();
  source->Read(buffer, frames);
  // With length 1000, position 900 and 256 frames, 100 are kept and 156 zeroed. Past the end the
  // difference is negative and clamps to 0, so the whole buffer is silenced.
  int64_t audible = std::clamp<int64_t>(length - at, 0, frames);
  if (audible < frames) {
    std::memset(buffer + audible * channels, 0, static_cast<size_t>(frames - audible) * channels * sizeof(float));
  }
}

LAudioSourceRef CreateAudioRangeSource(const LAudioSourceRef& source, int64_t startMs, int64_t endMs) {
  return LAudioSourceRef(CheckedNew<LAudioRangeSource>(source, startMs, endMs));
}
