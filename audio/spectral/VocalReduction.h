// Vocal reduction: removes what sits at one place in the stereo image (the
// centre by default, where vocals are) from every frequency bin above a bass
// limit, with a Gaussian-shaped mask over each bin's pan position.
#pragma once

#include <cstdint>

#include "audio/AlignedFloatPair.h"
#include "audio/AudioEffect.h"
#include "audio/Fft.h"
#include "audio/WindowTables.h"
#include "audio/effects/ProcessorBuffer.h"
#include "base/media/AudioFilterSource.h"

struct LVocalReductionParams {
  int8_t panPosition = 0;   // percent, -100 left .. 100 right
  uint8_t panWidth = 10;    // thousandths of the pan index
  int8_t vocalLevel = -35;  // dB
  uint16_t bassLimit = 120; // Hz
};

// The transform size for a rate: the smallest power of two of at least 8
// and at least r - r/4, r = rate / 5.
uint64_t VocalReductionFftSize(int32_t rate);
// The first bin the mask touches: bass limit × n / rate, rounded up.
int64_t VocalReductionStartBin(uint16_t bassLimit, uint64_t n, int32_t rate);

class LVocalReductionSource : public LAudioFilterSource {
 public:
  // State 10 when the source is not stereo.
  LVocalReductionSource(const LAudioSourceRef& source, const LVocalReductionParams& params);
  void Read(float* buffer, int64_t frames) override;

 private:
  void FrameStep();

  uint64_t n = 8, h = 4;
  LFft fft{3};
  LWindowTable window;
  double centre = 0, width = 0.01, level = 0;
  int64_t startBin = 0;
  LEffectSampleBuffer input;
  LAlignedFloatPair frames[2][2];  // [channel][0 or 1]
  int newest = 0;
  uint64_t op = 0;
  bool firstFrame = true;  // no earlier frame to fade from
};

class LVocalReductionEffect : public LAudioEffect {
 public:
  // The source itself when it is not stereo; the silent stream when the
  // processor cannot be allocated.
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
  LVocalReductionParams params;
};
