// The two weighting filters level measurement puts in front of its sinks:
// the A curve (six first-order sections, gain 1 at 1 kHz) and the loudness
// pre-filter of ITU-R BS.1770 (a +4 dB shelf above about 1.7 kHz and a 38 Hz
// high-pass), whose figure loudness meters share. Both
// filter every channel in double precision, built for the source's rate.
#pragma once

#include "base/media/AudioFilterSource.h"

struct LWeightingState;

class LAWeightingSource : public LAudioFilterSource {
 public:
  explicit LAWeightingSource(const LAudioSourceRef& source);
  ~LAWeightingSource() override;
  void Read(float* buffer, int64_t frames) override;
  // False when a channel's filter could not be made.
  bool IsReady() const { return filters != nullptr; }

 private:
  LWeightingState* filters = nullptr;
};

class LLoudnessPreFilterSource : public LAudioFilterSource {
 public:
  explicit LLoudnessPreFilterSource(const LAudioSourceRef& source);
  ~LLoudnessPreFilterSource() override;
  void Read(float* buffer, int64_t frames) override;
  bool IsReady() const { return filters != nullptr; }

 private:
  LWeightingState* filters = nullptr;
};

// The filter stream over source; the shared silent stream when it cannot be
// made.
void CreateAWeightingSource(LAudioSourceRef* out, const LAudioSourceRef& source);
void CreateLoudnessPreFilterSource(LAudioSourceRef* out, const LAudioSourceRef& source);
