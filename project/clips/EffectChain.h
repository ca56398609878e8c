// LEffectChain: what a clip adds to its source: the ordered effects, the
// volume envelope (fade points), channel gains, mute, speed and the audio
// pitch flag. It is written and read as one parameter string, inside the
// project file, in clip descriptions and as custom effect chain files.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"
#include "project/Effect.h"
#include "project/clips/FadePoint.h"

// 2^-52: how far from each other two speeds (or levels) may be and count as equal.
inline constexpr double kSpeedTolerance = 2.220446049250313e-16;

class LEffectChain {
 public:
  LEffectChain() = default;
  ~LEffectChain();
  LEffectChain(const LEffectChain&) = delete;
  LEffectChain& operator=(const LEffectChain&) = delete;

  // Becomes a copy of other: clones of its effects, copies of its fade points
  // and its five scalar fields.
  void CopyFrom(const LEffectChain& other);
  // Takes other's effect and fade point lists (other is left with neither)
  // and copies its scalar fields.
  void MoveFrom(LEffectChain& other);
  // Copies speed, audio pitch flag, mute and both gains.
  void CopyScalarsFrom(const LEffectChain& other);

  // The chain record. With activeOnly, effects that report themselves
  // inactive are left out (clip descriptions use that form).
  void WriteRecord(LStringA* out, bool activeOnly) const;
  // Appends the record's effects to those held; fade points, gains, mute,
  // speed and the pitch flag are replaced. *unsupportedEffect (when given)
  // tells whether the record names an effect type this version cannot load.
  void ParseRecord(const char* text, bool* unsupportedEffect);
  void ParseRecord(const LParamMap& map, bool* unsupportedEffect);
  // Destroys all effects, then parses the text.
  void ReadRecord(const char* text);

  // Custom effect chain files: the line "roduvido", the format version and
  // the record. Saving writes a new file and renames it over the old one.
  bool SaveToFile(const char16_t* path) const;
  // False, the chain unchanged, when the file cannot be opened, its first
  // line is not "roduvido" or a line is missing.
  bool LoadFromFile(const char16_t* path, int32_t* version);

  // Speed other than 1 or an active effect (gains, mute and fades do not count).
  bool IsActive() const;
  bool HasActiveEffect() const;
  bool HasKeyframedEffect() const;
  // Widens [*start, *end] (callers pass 0, 0) to the key-time range of the
  // active keyframed effects; true when any effect gave a range.
  bool GetKeyframeRange(double* start, double* end) const;
  double GetSpeed() const { return speed; }
  // time × |speed| truncated toward zero (length is not used).
  int64_t ToSourceTime(int64_t time, int64_t length) const;
  bool Equals(const LEffectChain& other) const;

  bool HasEffects() const { return effects != nullptr; }
  // Destroys all effects (fade points stay).
  void ClearEffects() { FreeEffectList(effects); }
  void AppendEffect(LEffect* effect);

  LEffect* effects = nullptr;         // owned, applied in list order
  LFadePoint* fadePoints = nullptr;   // owned, ascending by position
  float leftGain = 0.0f;              // decibels; 0 leaves the channel as it is
  float rightGain = 0.0f;
  bool mute = false;
  double speed = 1.0;                 // negative plays the source backwards
  bool audioPitchChange = false;
};

// Whether a speed counts as 1.0 (within 2^-52).
bool IsNormalSpeed(double speed);
