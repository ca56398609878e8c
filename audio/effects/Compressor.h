// The "Compressor" descriptor (type 2) and its processor: 20 ms blocks are
// measured one block ahead, the wanted gain comes from a 256-entry table of
// threshold, ratio and limit, its change per block is limited by the attack
// and release times, and the gain ramps linearly across each block.
#pragma once

#include <cstdint>

#include "audio/AudioEffect.h"
#include "audio/effects/ProcessorBuffer.h"
#include "base/media/AudioFilterSource.h"

inline constexpr int32_t kCompressorTypeId = 2;

// The gain table: entry v + 128 is the gain for a level of v whole dB.
void BuildCompressorTable(int8_t threshold, int8_t limit, double ratioFactor, float table[256]);
// Whole decibels of a block: 10·log10(2 × mean square), truncated, -127 for silence.
int32_t CompressorBlockLevel(const float* samples, int64_t frames, int32_t channels);

class LCompressorSource : public LAudioFilterSource {
 public:
  LCompressorSource(const LAudioSourceRef& input, int8_t threshold, int8_t limit, double ratioFactor,
                    int32_t attackMs, int32_t releaseMs);
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t frame) override;

  float table[256];
  int64_t blockFrames;
  LEffectSampleBuffer current, ahead;
  int64_t consumed;
  bool firstBlock = true;
  int32_t lastLevel = -127;
  // Kept unrounded: a release slower than 400 ms moves less than half a
  // decibel a block, which rounding to whole decibels would never let rise.
  double lastGain = 0.0;
  float currentGain = 1.0f, nextGain = 1.0f, runningGain = 1.0f, step = 0.0f;
  int32_t attackMs, releaseMs;

 private:
  void NextBlock();
  int32_t TableDecibels(int32_t level) const;
};

class LCompressorEffect : public LAudioEffect {
 public:
  LCompressorEffect() { SetDefaults(); }
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
  char16_t* GetName(char16_t* buffer) override;
  int32_t GetTypeId() override { return kCompressorTypeId; }
  LAudioEffect* Clone() override;
  int32_t GetParamCount() override { return 5; }
  void SetParam(int32_t index, const void* value) override;
  void DescribeParam(int32_t index, LEffectParamInfo* info) override;
  void Save(LSdfWriter* writer) override;
  void LoadLegacy(LSdfChildIterator* items) override;
  int32_t GetPresetCount() override { return 2; }
  int32_t GetPresetName(int32_t index, char16_t* buffer) override;
  void ApplyPreset(int32_t index) override;
  int32_t FindPreset() override;
  void SetDefaults() override;

  int8_t threshold = -60;
  double ratioFactor = 1.0;
  int64_t attack = 20;
  int64_t release = 500;
  int8_t limit = 0;

 protected:
  bool ReadParamItem(LSdfChildIterator* item) override;
};

// 20·log10 of an amplitude in whole dB, half away from zero, within -127..127
// (-127 when not above 0).
int8_t AmplitudeToDecibelByte(double amplitude);
