// LPitchShiftEffect: the "Pitch Shifter" descriptors. Type 13 resamples only
// (pitch and speed change together); type 14 resamples and then stretches
// back to the source's duration, so only the pitch changes.
// LPassThroughSource presents a processing stage at its source's format.
#pragma once

#include <cstdint>

#include "audio/AudioEffect.h"
#include "base/media/AudioFilterSource.h"

inline constexpr int32_t kPitchEffectTypeId = 13;
inline constexpr int32_t kPitchShiftEffectTypeId = 14;
inline constexpr uint16_t kPitchFactorTag = 0x2000;

// Copies its source's header and forwards every operation, Read included,
// to the stage it holds (built over that source).
class LPassThroughSource : public LAudioFilterSource {
 public:
  explicit LPassThroughSource(const LAudioSourceRef& source);
  void Read(float* buffer, int64_t frames) override { held->Read(buffer, frames); }
  int64_t GetPosition() override { return held->GetPosition(); }
  int64_t GetLength() override { return held->GetLength(); }
  void Seek(int64_t frame) override { held->Seek(frame); }
  bool Control(int32_t request, void* data, int64_t extra) override { return held->Control(request, data, extra); }
  int64_t MapPosition(int64_t offset, int64_t position) override { return held->MapPosition(offset, position); }
  bool IsLive() override { return held->IsLive(); }
  void Wait(int32_t milliseconds) override { held->Wait(milliseconds); }

  LAudioSourceRef held;
};

// The source resampled by the factor and presented at its own rate: it plays
// max(factor, 0.1) times faster and higher.
void CreatePitchStage(LAudioSourceRef* out, const LAudioSourceRef& source, double factor, bool approximateRatio);

class LPitchShiftEffect : public LAudioEffect {
 public:
  explicit LPitchShiftEffect(int32_t typeId) : typeId(typeId) {}

  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
  char16_t* GetName(char16_t* buffer) override;
  int32_t GetTypeId() override { return typeId; }
  LAudioEffect* Clone() override;
  int32_t GetParamCount() override { return 1; }
  void SetParam(int32_t index, const void* value) override;
  void DescribeParam(int32_t index, LEffectParamInfo* info) override;
  void Save(LSdfWriter* writer) override;
  void LoadLegacy(LSdfChildIterator* items) override;
  void SetDefaults() override;

  double factor = 1.0;  // 2.0 an octave up
  uint8_t mode = 0;     // 1 from the clip's own speed and pitch settings

 protected:
  bool ReadParamItem(LSdfChildIterator* item) override;

 private:
  int32_t typeId;
};
