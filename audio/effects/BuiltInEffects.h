// The built-in signal-processing descriptors: Amplify, Echo, Chorus,
// Distortion, High Pass, Flanger, Reverb, Low Pass, Tremolo, Vibrato,
// Wah-Wah, Phaser, AM Radio and Telephone, with their parameters, presets,
// defaults and saved items; and the internal high-pass biquad and spectral
// curve descriptors. Each parameter is held as a double in its stored unit
// (Amplify's gain factor, Distortion's degree fraction and linear level).
#pragma once

#include <cstdint>

#include "audio/AudioEffect.h"

// How a parameter is saved: not at all, as a 32-bit integer, as a float.
enum class LDspSaved : uint8_t { kNone, kInt, kFloat };

struct LDspParamSpec {
  const char16_t* name;
  uint32_t kind;  // LEffectParamKind
  double minimum, maximum;
  const char16_t* unit;
  uint16_t tag;
  LDspSaved saved;
};

struct LDspPresetRow {
  const char16_t* name;
  double values[4];  // NaN: the preset leaves the parameter as it is
};

struct LDspEffectSpec {
  int32_t typeId;
  const char16_t* name;
  int32_t classCode;
  const LDspParamSpec* params;
  int32_t paramCount;
  const LDspPresetRow* presets;
  int32_t presetCount;
  double defaults[4];
};

class LDspEffect : public LAudioEffect {
 public:
  explicit LDspEffect(const LDspEffectSpec& spec);
  char16_t* GetName(char16_t* buffer) override;
  int32_t GetTypeId() override { return spec.typeId; }
  LAudioEffect* Clone() override;
  int32_t GetClassCode() override { return spec.classCode; }
  int32_t GetParamCount() override { return spec.paramCount; }
  void SetParam(int32_t index, const void* value) override;
  void DescribeParam(int32_t index, LEffectParamInfo* info) override;
  void Save(LSdfWriter* writer) override;
  void LoadLegacy(LSdfChildIterator* items) override;
  int32_t GetPresetCount() override { return spec.presetCount; }
  int32_t GetPresetName(int32_t index, char16_t* buffer) override;
  void ApplyPreset(int32_t index) override;
  int32_t FindPreset() override;
  void SetDefaults() override;
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;

  // The value the dialog shows for a parameter.
  double Shown(int32_t index) const;
  // Stores a parameter from the value a dialog or preset gives, as SetParam does.
  void Store(int32_t index, double given);

  const LDspEffectSpec& spec;
  double values[4] = {};

 protected:
  bool ReadParamItem(LSdfChildIterator* item) override;
};

// The descriptor of a built-in type id (1, 3..8, 15, 19, 20, 22, 27, 28,
// 29; 2 is the compressor, 13 and 14 the pitch shifters); null for others
// or when memory runs out.
LAudioEffect* CreateBuiltInAudioEffect(int32_t typeId);
// The specification of a type of this table; null for others.
const LDspEffectSpec* FindDspEffectSpec(int32_t typeId);

// Type ids of the family.
enum : int32_t {
  kDspAmplify = 1,
  kDspEcho = 3,
  kDspChorus = 4,
  kDspDistortion = 5,
  kDspHighPass = 6,
  kDspFlanger = 7,
  kDspReverb = 8,
  kDspLowPass = 15,
  kDspTremolo = 19,
  kDspVibrato = 20,
  kDspWahWah = 22,
  kDspPhaser = 27,
  kDspAmRadio = 28,
  kDspTelephone = 29,
};

// The internal high-pass biquad at a fixed corner.
class LHighPassBiquadEffect : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
  int32_t frequency = 0;
};

// The number of values of a spectral curve: value k is the gain in percent
// (100 unchanged) at k × (rate / 2) / 2049 Hz.
inline constexpr int32_t kSpectralCurveValues = 2049;

// The internal spectral curve filter; its processor is the equaliser stream,
// which the plug-in host's audio side provides (SetEqualizerStreamFactory).
class LSpectralCurveEffect : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
  double curve[kSpectralCurveValues] = {};
};

// Fills the Telephone's band pass (300 Hz to 3600 Hz) for the rate.
void FillTelephoneCurve(double curve[kSpectralCurveValues], int32_t rate);

// The makers of the two streams the plug-in host's audio side provides: the
// equaliser stream over a 2049-value curve and the vibrato stream. Until
// they are registered the curve is applied by LCurveFilterStream and the
// vibrato passes the sound through.
using LEqualizerStreamMaker = void (*)(LAudioSourceRef* out, const LAudioSourceRef& source, const double* curve);
using LVibratoStreamMaker = void (*)(LAudioSourceRef* out, const LAudioSourceRef& source, double frequency,
                                     double depthSemitones);
void SetEqualizerStreamFactory(LEqualizerStreamMaker maker);
void SetVibratoStreamFactory(LVibratoStreamMaker maker);
