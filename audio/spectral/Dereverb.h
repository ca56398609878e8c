// LDereverbProcessor: removes late reverberation and low-level noise from a
// whole recording in one batch run. It learns per-bin noise floors and
// decay rates from the recording itself, masks each STFT frame by the
// reverberant energy the earlier frames predict, applies a broadband gain
// learnt the same way on a coarser grid, and writes the result to a sink.
// Only a window of STFT frames is held at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "base/media/AudioSink.h"
#include "base/media/AudioSource.h"

class LProgressSink;

class LDereverbProcessor {
 public:
  // amount: the linear strength, 10^(dB / 20).
  LDereverbProcessor(const LAudioSourceRef& input, const LAudioSinkRef& output, float amount);
  // 0 done, 1 cancelled, 2 failed (empty or too short, memory). The sink is
  // released at the end, which closes it.
  int32_t Run(LProgressSink* progress);

  static constexpr int64_t kFft = 2048, kHop = 1024, kBins = 1024;
  static constexpr int32_t kSpan = 30, kEnvelopeSpan = 120;
  static constexpr int64_t kEnvelopeWindow = 512, kEnvelopeHop = 256;

  // The working length (after any padding), for tests.
  int64_t length = 0;

 private:
  struct Channel;
  int32_t Analyse(LProgressSink* progress, std::vector<Channel>& channels);
  int32_t Process(LProgressSink* progress, std::vector<Channel>& channels);

  LAudioSourceRef input;
  LAudioSinkRef output;
  float amount;
  int32_t channelCount = 1;
  int64_t frameCount = 0, envelopeCount = 0;
};
