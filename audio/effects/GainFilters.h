// The gain, filter and modulation processors: the Amplify gain, the gain
// curve of a keyframed amplification, the one-pole high and low passes, the
// high-pass biquad, the swept wah-wah band pass and the tremolo.
#pragma once

#include <cstdint>

#include "audio/effects/ProcessorBuffer.h"
#include "base/media/AudioFilterSource.h"

class LGainProcessor : public LAudioFilterSource {
 public:
  // The peak bound becomes 16 when the gain exceeds 1.
  LGainProcessor(const LAudioSourceRef& input, float gain);
  void Read(float* buffer, int64_t frames) override;
  float gain;
  bool passThrough = false;
};

// One point of a gain curve: an offset (0 unity, 1 is +12 dB, -1 silence)
// at a position in milliseconds.
struct LGainPoint {
  double offset = 0.0;
  int64_t position = 0;
};

// The whole decibels of an offset: ×12 above 0, ×48 below, -127 for exactly
// -1, rounded half away from zero and limited to -127..127.
int32_t GainOffsetToDecibels(double offset);

// Scales the frames between its points by a gain that moves linearly in
// amplitude from point to point; frames outside the points keep their level.
class LGainCurveProcessor : public LAudioFilterSource {
 public:
  // Takes over the points (sorted by position); count is their number.
  LGainCurveProcessor(const LAudioSourceRef& input, LGainPoint* points, int32_t count);
  ~LGainCurveProcessor() override;
  void Read(float* buffer, int64_t frames) override;

  LGainPoint* points;
  int32_t count;
  bool passThrough = false;

 private:
  int64_t FrameOf(int32_t i) const;
  float GainOf(int32_t i) const;
};

class LOnePoleHighPass : public LAudioFilterSource {
 public:
  LOnePoleHighPass(const LAudioSourceRef& input, int32_t frequency, int32_t amountPercent);
  void Read(float* buffer, int64_t frames) override;
  // Forwards, then settles the memories on up to 512 frames before the spot.
  void Seek(int64_t frame) override;
  float k;
  int32_t amountPercent;
  LEffectSampleBuffer memory;
  bool passThrough = false;
};

class LOnePoleLowPass : public LAudioFilterSource {
 public:
  LOnePoleLowPass(const LAudioSourceRef& input, int32_t frequency);
  void Read(float* buffer, int64_t frames) override;
  void Seek(int64_t frame) override;
  float c;
  LEffectSampleBuffer memory;
  bool passThrough = false;
};

// The cookbook high pass with a Q of 1/1.414.
class LBiquadHighPass : public LAudioFilterSource {
 public:
  // The corner is 10 Hz when not positive and at most 0.45 × the rate.
  LBiquadHighPass(const LAudioSourceRef& input, int32_t frequency);
  void Read(float* buffer, int64_t frames) override;
  void Seek(int64_t frame) override;
  // Filters one channel of interleaved frames in place with bank record j.
  void FilterChannel(float* samples, int64_t frames, int32_t j);

  // Per channel: x1, x2, y1, y2, a1, a2, b0, b1.
  LEffectSampleBuffer bank;
  int32_t frequency;
  bool passThrough = false;
};

// The coefficients of the biquad (a1, a2, b0, b1) at the corner and rate;
// the corner is limited as the processor limits it.
void BiquadHighPassCoefficients(int32_t frequency, int32_t rate, float out[4]);

class LWahWahProcessor : public LAudioFilterSource {
 public:
  LWahWahProcessor(const LAudioSourceRef& input, int32_t resonance, int32_t depth, int32_t center, double wahFrequency);
  void Read(float* buffer, int64_t frames) override;
  double q, highest, lowest, halfPeriod, slope;
  ~LWahWahProcessor() override;
  double* high = nullptr;  // 2 × channels each; band and low follow in the same block
  double* band = nullptr;
  double* low = nullptr;
  int32_t slot = 0;
  int64_t frameCount = 0;
  bool passThrough = false;
};

class LTremoloProcessor : public LAudioFilterSource {
 public:
  LTremoloProcessor(const LAudioSourceRef& input, double frequency, int32_t depthPercent);
  void Read(float* buffer, int64_t frames) override;
  double cyclesPerFrame;
  double depth;
  int64_t frameCount = 0;
  LSineSweep sweep{0.0, 0.0};  // the modulation's phase at frameCount
  bool passThrough = false;
};
