/*
 * Interleaves two mono streams into one stereo stream. The constructor brings both inputs to one
 * channel and a common rate, so that Read can fetch equal frame counts from each and Seek can pass
 * both the same frame number. Position and length come from one leading input.
 */
#include "audio/StereoPairSource.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioStream.h"
#include "audio/SourceFormatAdapter.h"

namespace {

bool Usable(const LAudioSourceRef& s) { return s && s->state == kAudioStateUsable; }

}  // namespace

LStereoPairSource::LStereoPairSource(const LAudioSourceRef& first, const LAudioSourceRef& second) {
  sampleRate = first ? first->sampleRate : 44100;
  peakBound = first ? first->peakBound : 16.0f;
  channels = 2;
  state = kAudioStateUsable;
  DefaultInvalidFormat();
  if (!Usable(first) && !Usable(second)) {
    state = kAudioStateSourceMissing;
    // Both inputs stay empty here, so Read delivers silence and position and length are 0.
    return;
  }
  if (first) inputs[0] = first;
  if (second) inputs[1] = second;
  // The guard is for reading the input's own rate; the call itself accepts an empty handle.
  if (inputs[0]) AdaptSourceFormat(inputs[0]->sampleRate, 1, &inputs[0]);
  AdaptSourceFormat(sampleRate, 1, &inputs[1]);
}

void LStereoPairSource::Read(float* buffer, int64_t frames) {
  const int64_t block = static_cast<int64_t>(sizeof work / sizeof work[0]);
  for (int64_t done = 0; done < frames;) {
    int64_t piece = std::min(frames - done, block);
    float* out = buffer + 2 * done;
    for (int side = 0; side < 2; ++side) {
      if (inputs[side]) {
        inputs[side]->Read(work, piece);
      } else {
        std::memset(work, 0, static_cast<size_t>(piece) * sizeof(float));
      }
      // Each side fills every second sample: frame i of the right input lands at out[2 * i + 1].
      for (int64_t i = 0; i < piece; ++i) out[2 * i + side] = work[i];
    }
    done += piece;
  }
}

int64_t LStereoPairSource::GetPosition() {
  const LAudioSourceRef& lead = inputs[0] ? inputs[0] : inputs[1];
  return lead ? lead->GetPosition() : 0;
}

int64_t LStereoPairSource::GetLength() {
  const LAudioSourceRef& lead = inputs[0] ? inputs[0] : inputs[1];
  return lead ? lead->GetLength() : 0;
}

void LStereoPairSource::Seek(int64_t frame) {
  for (LAudioSourceRef& input : inputs) {
    if (input) input->Seek(frame);
  }
}

bool LStereoPairSource::Control(int32_t code, void* data, int64_t extra) {
  return ControlInputs(inputs, 2, code, data, extra);
}
