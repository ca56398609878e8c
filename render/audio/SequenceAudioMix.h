// LSequenceAudioMix: the sum of a sequence's audio track streams over a
// private copy of the project, and CreateSequenceAudioMix, the one entry
// to a whole sequence's sound: the foreground mix, the background-sound mix
// (ducked under the other audio when there is more than one audio track)
// and the sequence's own speed.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LProject;
class LSequence;

struct LDuckingSettings {
  int8_t threshold;    // whole dB, -127 silence
  int8_t attenuation;  // whole dB
  int64_t applyMilliseconds;
  int64_t releaseMilliseconds;
};

// A decibel setting as a whole-decibel byte: clamped to -127..127 before it
// is rounded, so a damaged value cannot wrap around; NaN gives the fallback.
int8_t WholeDecibelSetting(double value, double fallback);
// The ducking settings from section "Settings".
LDuckingSettings ReadDuckingSettings();

// The ducking stream lowers the background while the side chain is loud. It
// lives above this layer; main() registers it, tests register a double.
// Without one the background is mixed unducked.
using LDuckingStreamFactory = LAudioSourceRef (*)(const LAudioSourceRef& background, const LAudioSourceRef& sideChain,
                                                  const LDuckingSettings& settings);
void SetDuckingStreamFactory(LDuckingStreamFactory factory);

class LSequenceAudioMix : public LAudioSource {
 public:
  // Every audible audio track (only the solo ones when any is solo, never
  // one with output off) holding clips of the background kind asked for.
  LSequenceAudioMix(const LSequence& sequence, const LProject& project, bool fastSpeed, int32_t rate,
                    uint8_t channels, bool background);
  ~LSequenceAudioMix() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  void Seek(int64_t frame) override;
  // Offered to each input in turn, true at the first that takes it.
  bool Control(int32_t request, void* data, int64_t extra) override;
  // Puts a stream at the front of the inputs.
  void AddInput(const LAudioSourceRef& stream);
  int32_t InputCount() const { return inputCount; }

 private:
  LProject* project = nullptr;
  LAudioSourceRef* inputs = nullptr;
  int32_t inputCount = 0, inputRoom = 0;
  int64_t position = 0;
  int64_t length = 0;
  float* mixBuffer = nullptr;
};

// Never empty. The clip audio services' BuildSequenceAudioSource is meant
// to forward here.
LAudioSourceRef CreateSequenceAudioMix(const LSequence& sequence, LProject* project, bool fastSpeed, int32_t rate,
                                         uint8_t channels);
