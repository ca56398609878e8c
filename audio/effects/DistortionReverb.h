// The Distortion processor (a three-segment piecewise-linear curve mixed
// with the dry signal) and the Reverb processor (the Freeverb layout: eight
// damped combs and four all-passes per side, fed with the sum of the inputs).
#pragma once

#include <cstdint>

#include "audio/effects/ProcessorBuffer.h"
#include "base/media/AudioFilterSource.h"

class LDistortionSource : public LAudioFilterSource {
 public:
  LDistortionSource(const LAudioSourceRef& input, double degree, float level, int32_t mixPercent);
  void Read(float* buffer, int64_t frames) override;
  float Shape(float x) const;

  float knee1, knee2;
  float slope1, slope2, slope3;
  float offset2, offset3;
  int32_t mix;
};

// The comb and all-pass lengths at 44100 Hz, left side first.
inline constexpr int32_t kReverbCombLengths[2][8] = {{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617},
                                                      {1139, 1211, 1300, 1379, 1455, 1514, 1580, 1640}};
inline constexpr int32_t kReverbAllPassLengths[2][4] = {{556, 441, 341, 225}, {579, 464, 364, 248}};

// A delay length scaled to the rate as the processor scales it.
int32_t ScaleReverbLength(int32_t length, int32_t rate);

// The largest decay the combs take: longer decays would give a loop gain
// above 1 and a tail that grows without end.
inline constexpr int32_t kReverbMaxDecay = 4000;

class LReverbProcessor : public LAudioFilterSource {
 public:
  LReverbProcessor(const LAudioSourceRef& input, int32_t decay, uint8_t diffusion, int8_t wet, int8_t dry);
  void Read(float* buffer, int64_t frames) override;
  // Clears the filters and reads up to 8192 frames before the spot through them.
  void Seek(int64_t frame) override;
  void Reset();

  int32_t decay;
  uint8_t diffusion;
  int8_t wet, dry;
  float inputGain = 0.015f;
  float roomSize = 0.0f, damping = 0.0f;
  float wetGain1 = 0.0f, wetGain2 = 0.0f, dryGain = 0.0f;
  struct Line {
    LEffectSampleBuffer buffer;
    int32_t length = 0;
    int32_t index = 0;
    float state = 0.0f;
  };
  Line combs[2][8];
  Line allPasses[2][4];
  LEffectSampleBuffer block, sides;  // the input block; left in, right in, left out, right out
  bool passThrough = false;

 private:
  void Process(float* buffer, int64_t frames);
};
