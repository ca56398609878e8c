// Keyed dynamics: a gain that follows a level-to-gain curve measured on an
// equalised copy of the input (the key), read ahead by a look-ahead time;
// in 20 ms-style blocks with ramped gain, or per sample with slew limits.
// The enhancement run uses it as a downward expander.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioEffect.h"
#include "audio/effects/EqPointList.h"
#include "audio/effects/ProcessorBuffer.h"
#include "base/media/AudioFilterSource.h"

class LFirEqualizerStream;

struct LKeyedDynamicsSettings {
  uint8_t blockMode = 1;
  int32_t attackMs = 20, releaseMs = 500, lookAheadMs = 0, blockMs = 20;
  int8_t bass = 0, mid = 0, treble = 0;
  LEqPointList curve;  // (input dB, output dB) in the value points
  uint8_t outputGainOn = 0;
  float outputGainDb = 0.0f;
};

// The "Enhancing Audio" expander: block mode, 20/500 ms, no look-ahead,
// 20 ms blocks, a flat key, points (-60,-60) (-44,-60) (-40,-40) (-20,-20) (0,0).
LKeyedDynamicsSettings EnhancementExpanderSettings();

class LKeyedDynamicsSource : public LAudioFilterSource {
 public:
  LKeyedDynamicsSource(const LAudioSourceRef& input, const LKeyedDynamicsSettings& settings);
  ~LKeyedDynamicsSource() override;
  void Read(float* buffer, int64_t frames) override;
  void Seek(int64_t frame) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;

  // The linear gain the table gives a level in dB.
  float TableGain(double level) const;

 private:
  void ReadPair(float* mainBuffer, float* keyBuffer);
  void NextBlock();
  void BlockRead(float* buffer, int64_t frames);
  void SampleRead(float* buffer, int64_t frames);

  LKeyedDynamicsSettings settings;
  float table[256] = {};
  LFirEqualizerStream* key = nullptr;  // null: the key is the input itself
  LAudioSourceRef keyRef;
  int64_t block = 0;
  LEffectSampleBuffer main, mainAhead, keyNow, keyAhead;
  int64_t consumed = 0;
  int64_t mainPosition = 0, keyPosition = 0, lookAhead = 0;
  bool firstBlock = true;
  double lastLevel = -127.0, lastGain = 0.0;
  float currentGain = 1.0f, nextGain = 1.0f, runningGain = 1.0f, step = 0.0f;
  std::vector<float> channelGain;
  float outputFactor = 1.0f;
};

class LKeyedDynamicsEffect : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
  LKeyedDynamicsSettings settings;
};
