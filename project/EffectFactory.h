// The effect factory as the project model calls it: making an effect of a
// type id, the conversions of a retired effect type, and the Speed Ramp
// value. The effect subsystem registers the real factory at start-up; until
// then (and in tests that register none) no effect can be made.
#pragma once

#include <cstdint>

class LEffect;

// Type ids the project model itself names.
enum : int32_t {
  kEffectTypeRetiredBlurSharpen = 16,  // blurred for positive amounts, sharpened for negative
  kEffectTypeCrop = 17,
  kEffectTypeZoom = 46,
  kEffectTypeBlur = 59,
  kEffectTypeSharpen = 60,
  kEffectTypeSpeedRamp = 125,
  kEffectCropToAspectId = 77,
  kEffectStretchToAspectId = 78,
  kEffectRotateId = 80,
};

class LEffectFactory {
 public:
  virtual ~LEffectFactory() = default;
  // A new effect of the type with its defaults, or null (no such effect, or
  // no memory).
  virtual LEffect* CreateEffect(int32_t typeId) = 0;
  // Fill a Blur (Sharpen) effect from the parameter string of the retired
  // type 16: the positive (negative) part of its amount.
  virtual void ConvertLegacyBlur(LEffect* blur, const char* params) = 0;
  virtual void ConvertLegacySharpen(LEffect* sharpen, const char* params) = 0;
  // The Speed Ramp effect's speed percentage (100 means unchanged).
  virtual double GetSpeedRampPercent(const LEffect& speedRamp) = 0;
  // Older clip records kept picture settings that are effects now: fill a
  // Crop or Stretch to Aspect Ratio effect, and a Rotate effect.
  virtual void SetAspectRatio(LEffect* effect, int32_t numerator, int32_t denominator) {}
  virtual void SetRotation(LEffect* effect, int32_t degrees, bool flipHorizontal, bool flipVertical) {}
};

// Registers the factory (null removes it); the caller keeps ownership.
void SetEffectFactory(LEffectFactory* factory);

// Forwarders to the registered factory. Without one: no effect, the
// conversions do nothing, and a Speed Ramp reads 100.
LEffect* CreateEffect(int32_t typeId);
void ConvertLegacyBlur(LEffect* blur, const char* params);
void ConvertLegacySharpen(LEffect* sharpen, const char* params);
double GetSpeedRampPercent(const LEffect& speedRamp);
void SetEffectAspectRatio(LEffect* effect, int32_t numerator, int32_t denominator);
void SetEffectRotation(LEffect* effect, int32_t degrees, bool flipHorizontal, bool flipVertical);
