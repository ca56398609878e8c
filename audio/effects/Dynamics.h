// The noise gate, the four-band noise removal and the de-esser, with the
// internal descriptors the audio effect model fills.
#pragma once

#include <cstdint>

#include "audio/AudioEffect.h"
#include "audio/effects/GainFilters.h"
#include "audio/effects/ProcessorBuffer.h"
#include "base/media/AudioFilterSource.h"

// Declares three level-dependent stream filters, each paired with a descriptor of plain parameters
// whose CreateProcessor hands back a processor over a given source. The filters are pulled through
// Read and keep their gain and other running state in members, so consecutive reads belong to one
// continuous stream. The gate works on one gain, the noise removal splits the signal into four
// bands with a gain each, and the de-esser holds buffers beside two high-pass filters.
class LNoiseGateSource : public LAudioFilterSource {
 public:
  // Negative times count as 0.
  LNoiseGateSource(const LAudioSourceRef& input, int8_t threshold, int8_t attenuation, int32_t holdMs,
                   int32_t releaseMs, int32_t attackMs);
  void Read(float* buffer, int64_t frames) override;

  int8_t threshold, attenuation;
  // Kept in frames although the constructor takes milliseconds: 200 ms at 44100 Hz are 8820
  // frames.
  int64_t holdFrames, releaseFrames, attackFrames;
  float floor;
  float closing, opening;
  float gain = 1.0f;
  int64_t closedFrames = 0;
};

// Whole dB of a peak, half away from zero, -127 for silence, at most 127.
int32_t PeakDecibels(float peak);

class LNoiseGateEffect : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
  int8_t threshold = -30;
  int8_t attenuation = -127;
  // Same order as the source's constructor, with attack last; all three are int32_t, so a swapped
  // pair compiles silently.
  int32_t hold = 200, release = 0, attack = 0;
};

class LNoiseRemovalSource : public LAudioFilterSource {
 public:
  // The array parameter is only a pointer to the compiler, so the caller must supply four values.
  LNoiseRemovalSource(const LAudioSourceRef& input, const int8_t thresholds[4]);
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override;
  void Seek(int64_t frame) override;

  int64_t blockFrames;
  float k[4] = {};
  float inverse[4] = {};
  LEffectSampleBuffer states;  // s0..s3 per channel
  LEffectSampleBuffer sets[2];  // four band buffers of channels × L each
  // Indexes sets, so it has to stay 0 or 1.
  int32_t outputSet = 0;
  float gains[4] = {}, steps[4] = {};
  int64_t position = 0;

 private:
  void Prime();
  void ReadAndSplit(int32_t set);
  void Targets(int32_t set, float targets[4]) const;
  float* Band(int32_t set, int32_t band) const;
};

class LNoiseRemovalEffect : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
  int8_t thresholds[4] = {-27, -30, -33, -30};
};

class LDeEsserSource : public LAudioFilterSource {
 public:
  LDeEsserSource(const LAudioSourceRef& input, int32_t frequency, float threshold, float ratio);
  void Read(float* buffer, int64_t frames) override;
  // Seek is not overridden here, so a seek runs the inherited version.
  int64_t GetPosition() override;

  int64_t capacity, window, halfWindow;
  LEffectSampleBuffer raw, lowBand, highBand;
  int64_t readPosition = 0, fill = 0;
  LAudioSourceRef lowFilterInput, highFilterInput;
  LBiquadHighPass* lowFilter = nullptr;   // 300 Hz
  LBiquadHighPass* highFilter = nullptr;  // the chosen frequency
  float threshold, ratio;
  float gain = 1.0f;
  bool passThrough = false;

 private:
  void Refill();
  void Process(int64_t from);
};

class LDeEsserEffect : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
  int32_t frequency = 2700;
  float threshold = 0.05f;
  float ratio = 0.66f;
};
