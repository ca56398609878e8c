/*
 * Repeats the first loopFrames_ frames of the wrapped stream and counts the rewinds in passes_,
 * from which the position over all passes is worked out.
 */
#include "project/sequence/LoopingAudioSource.h"

#include <algorithm>

#include "base/media/AudioSourceOps.h"

LLoopingAudioSource::LLoopingAudioSource(const LAudioSourceRef& wrapped, int64_t loopMs, int64_t totalMs)
    : LAudioFilterSource(wrapped),
      loopFrames_(MillisecondsToSamples(loopMs, sampleRate)),
      totalFrames_(MillisecondsToSamples(totalMs, sampleRate)) {}

void LLoopingAudioSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  if (loopFrames_ <= 0) {
    source->Read(buffer, frames);
    return;
  }
  // The position is followed here rather than asked again after each read,
  // so that a wrapped stream that stops advancing cannot hold the loop.
  int64_t position = source->GetPosition();
  while (frames > 0) {
    // Zero or less when the stream stands at or past the loop's end; it is then rewound before
    // anything is read.
    int64_t remaining = loopFrames_ - position;
    if (remaining > 0) {
      int64_t chunk = std::min(frames, remaining);
      source->Read(buffer, chunk);
      buffer += chunk * channels;
      frames -= chunk;
      position += chunk;
      // A read ending exactly at the loop's end leaves the rewind to the next read; the position
      // is right either way.
      if (frames == 0) break;
    }
    source->Seek(0);
    position = 0;
    ++passes_;
  }
}

int64_t LLoopingAudioSource::GetPosition() { return source->GetPosition() + passes_ * std::max<int64_t>(loopFrames_, 0); }

void LLoopingAudioSource::Seek(int64_t frame) {
  if (loopFrames_ <= 0 || frame < 0) {
    passes_ = 0;
    source->Seek(frame);
    return;
  }
  // With a loop of 1000 frames, seeking to 2500 sets 2 passes and puts the stream at 500, and
  // GetPosition gives 2500 again.
  passes_ = frame / loopFrames_;
  source->Seek(frame % loopFrames_);
}
