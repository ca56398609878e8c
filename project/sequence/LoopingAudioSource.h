// LLoopingAudioSource: plays the start of a stream over and over up to a
// total length, for a track clip whose sound is shorter than the clip and
// set to loop.
#pragma once

#include <cstdint>

#include "base/media/AudioFilterSource.h"

class LLoopingAudioSource final : public LAudioFilterSource {
 public:
  // The loop and total lengths (ms) are converted to frames at the wrapped
  // stream's rate (44100 without one). A loop of no frames does not repeat:
  // the stream then plays straight through.
  LLoopingAudioSource(const LAudioSourceRef& wrapped, int64_t loopMs, int64_t totalMs);

  // Reads up to the loop's end, rewinds the wrapped stream to 0 and goes
  // on, as many times as the read needs.
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override { return totalFrames_; }
  void Seek(int64_t frame) override;

 private:
  int64_t loopFrames_;
  int64_t totalFrames_;
  int64_t passes_ = 0;  // rewinds so far
};
