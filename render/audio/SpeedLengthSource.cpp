/*
 * Passes a source's samples through unchanged while keeping a length and position of its own, and
 * scales seeks between the two lengths.
 */
#include "render/audio/SpeedLengthSource.h"


LSpeedLengthSource::LSpeedLengthSource(const LAudioSourceRef& input, int64_t lengthIn)
    : source(input), length(lengthIn) {
  sampleRate = source->sampleRate;
  channels = source->channels;
  peakBound = source->peakBound;
  state = source->state;
  DefaultInvalidFormat();
}

void LSpeedLengthSource::Read(float* buffer, int64_t frames) {
  if (!buffer || frames <= 0) return;
  source->Read(buffer, frames);
  position += frames;
}

void LSpeedLengthSource::Seek(int64_t frame) {
  position = frame;
  if (length <= 0) {
    source->Seek(0);
    return;
  }
  double fraction = static_cast<double>(frame) / static_cast<double>(length);
  // With a length of 500 over a source of 1000 frames, seeking to 100 gives the fraction 0.2 and
  // source frame 200.
  source->Seek(static_cast<int64_t>(fraction * static_cast<double>(source->GetLength())));
}
