// LStereoPairSource: one stereo stream made of two streams, the first in the
// left channel and the second in the right (the two mono tracks of an
// imported stereo track).
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LStereoPairSource : public LAudioSource {
 public:
  // Rate and peak bound of the first stream (44100 and 16.0 without one);
  // two channels. Each input is reduced to one channel and the second is
  // brought to the first's rate (AdaptSourceFormat). State 2 when neither
  // input is usable. A missing input is silence on its side.
  LStereoPairSource(const LAudioSourceRef& first, const LAudioSourceRef& second);

  // Any number of frames, in passes of 8192.
  void Read(float* buffer, int64_t frames) override;
  // The first stream's (the second's when there is no first).
  int64_t GetPosition() override;
  int64_t GetLength() override;
  // Both inputs.
  void Seek(int64_t frame) override;
  // Each input in turn, until one handles the request.
  bool Control(int32_t code, void* data, int64_t extra) override;

 private:
  LAudioSourceRef inputs[2];
  float work[8192];
};
