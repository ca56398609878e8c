// One level figure for a whole stream, measured in constant memory: the
// stream is pulled through a sink that keeps only running statistics and
// gives its figure as an amplitude (1.0 = full scale).
#pragma once

#include <cstdint>

#include "base/media/AudioSink.h"
#include "base/media/AudioSource.h"

class LProgressSink;

// Measurement types.
enum : int32_t {
  kLevelPeak = 0,
  kLevelMeanPower = 1,
  kLevelPercentile = 2,  // and any other value
  kLevelAWeightedPower = 3,
  kLevelLoudness = 4,   // relative to -23 dB
  kLevelTruePeak = 5,   // the peak at four times the rate
};

// The sinks' common face: every sink is made for a rate and channel count
// and is marked failed (kAudioSinkFailed) for 0 channels or a rate of 0 or
// less (windows and blocks of 0 frames cannot be measured).
class LLevelSink : public LAudioSink {
 public:
  LLevelSink(int32_t rate, uint8_t channelCount);
  virtual float GetLevel() = 0;
};

// The largest magnitude of any sample.
class LPeakLevelSink : public LLevelSink {
 public:
  using LLevelSink::LLevelSink;
  void Write(const float* buffer, int64_t frames) override;
  float GetLevel() override { return peak; }
  float peak = 0.0f;
};

// The mean square of the frames above 10^-2.4 (each frame's loudest
// channel), as whole decibels turned back into an amplitude.
class LMeanPowerSink : public LLevelSink {
 public:
  using LLevelSink::LLevelSink;
  void Write(const float* buffer, int64_t frames) override;
  float GetLevel() override;
  double sum = 0.0;
  int64_t counted = 0;
};

// The level that the loudest (1 - fraction) of the windows reach, from a
// histogram of the windows' whole-decibel powers (-48 to +9 dB).
class LPercentileSink : public LLevelSink {
 public:
  LPercentileSink(int32_t rate, uint8_t channelCount, float fraction, int64_t windowMs);
  void Write(const float* buffer, int64_t frames) override;
  float GetLevel() override;

  float fraction;
  int64_t windowFrames = 0;
  uint32_t bins[58] = {};
  int64_t windowsKept = 0;

 private:
  void CloseWindow();
  double sum = 0.0;
  int64_t counted = 0;
  int64_t inWindow = 0;
  bool cached = false;
  float result = 0.0f;
};

// Gated loudness of the pre-filtered stream: 400 ms blocks every 100 ms;
// blocks below 10^-3.5 or 10 dB under the running loudness are left out.
class LLoudnessSink : public LLevelSink {
 public:
  LLoudnessSink(int32_t rate, uint8_t channelCount);
  void Write(const float* buffer, int64_t frames) override;
  float GetLevel() override;

  int64_t blockFrames = 0;
  int64_t gatedBlocks = 0;
  float loudness = 0.0f;  // F

 private:
  struct Accumulator {
    int64_t frames = 0;
    double sum = 0.0;
  };
  void CompleteBlock();
  Accumulator blocks[4];
  int64_t current = 0;
};

// 0 done, 1 cancelled, 2 failed; *level receives the figure (0 unless done).
// fraction and windowMs serve the percentile type. The source is rewound
// before and after.
int32_t MeasureAudioLevel(LProgressSink* progress, const LAudioSourceRef& source, float* level, int32_t type,
                          const char16_t* statusText, float fraction, int64_t windowMs);
