// LCountingAudioSink: a sink that only counts the frames written to it (a
// dry run that measures how much a producer would write).
#pragma once

#include "base/media/AudioSink.h"

class LCountingAudioSink : public LAudioSink {
 public:
  LCountingAudioSink() {
    sampleRate = 44100;
    channels = 2;
  }
  void Write(const float* buffer, int64_t frames) override { framesWritten += frames; }
  void Truncate(int64_t frame) override {}
};
