// LTimedSilenceSource: silence of a fixed length, for clips without sound
// of their own that must still last (placeholders, joined members).
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LTimedSilenceSource : public LAudioSource {
 public:
  LTimedSilenceSource(int32_t rate, int32_t channelCount, int64_t frames);
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  void Seek(int64_t frame) override { position = frame < 0 ? 0 : frame; }

 private:
  int64_t length;
  int64_t position = 0;
};

// Milliseconds as sample frames: rate × (ms / 1000) + rate × (ms % 1000) / 1000.
int64_t MillisecondsToFrames(int64_t ms, int32_t rate);
