// LFadeOutAudioSource: the export's sequence audio cut to the video's length
// with its last part faded out, so an export never ends on a click.
#pragma once

#include <cstdint>

#include "base/media/AudioFilterSource.h"

class LFadeOutAudioSource final : public LAudioFilterSource {
 public:
  // capFrames: the stream ends there (or earlier with the source); the last
  // fadeFrames before it ramp linearly from full gain to silence.
  LFadeOutAudioSource(const LAudioSourceRef& wrapped, int64_t capFrames, int64_t fadeFrames);

  int64_t GetLength() override;
  // Reads from the source (zeros past the cap) and applies the ramp.
  void Read(float* buffer, int64_t frames) override;

  int64_t cap;
  int64_t fade;
};
