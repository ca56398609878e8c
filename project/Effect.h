// LEffect: the base of every video and audio effect as the project model
// sees it. The effect classes themselves (and their render nodes) live in the
// effect subsystems above and derive from this; a clip's chain owns them.
#pragma once

#include <cstdint>

#include "base/Strings.h"

class LEffect {
 public:
  // A new effect carries the preset name "Default Preset".
  explicit LEffect(int32_t typeId);
  // Copies the type id and the preset name; the copy is linked nowhere.
  LEffect(const LEffect& other);
  LEffect& operator=(const LEffect&) = delete;
  virtual ~LEffect() = default;

  // A new copy made by the effect type's copy constructor; null when memory
  // runs out (the failure is reported by the effect).
  virtual LEffect* Clone() const = 0;
  virtual bool Equals(const LEffect& other) const = 0;
  // Whether the effect changes anything with its present values.
  virtual bool IsActive() const { return true; }
  virtual bool HasKeyframes() const { return false; }
  // Appends the effect's own parameter string.
  virtual void WriteParams(LStringA* out) const = 0;
  // Sets the parameters from such a string; the empty text gives defaults.
  virtual void ReadParams(const char* text) = 0;
  // The key times as fractions of the clip (0 to 1); false without keys.
  virtual bool GetKeyTimeRange(double* first, double* last) const { return false; }
  virtual void ShiftKeyframes(double delta) {}
  virtual void ScaleKeyframes(double factor) {}
  // Moves the keyframes after position to other (a copy of this effect);
  // both keep a key at the position.
  virtual void SplitKeyframes(LEffect* other, double position) {}
  // May change a picture size into the size the effect puts out.
  virtual void AdjustOutputSize(int32_t* width, int32_t* height) const {}

  void SetPresetName(const char16_t* name);  // at most 259 characters kept

  int32_t typeId;
  char16_t presetName[kMaxPath] = {};
  LEffect* next = nullptr;  // the following effect of the chain
};

// A copy of the effect (its Clone), or null.
LEffect* CloneEffect(const LEffect& effect);

// Destroys every effect of the list and empties it.
void FreeEffectList(LEffect*& head);

// Clones each effect of source, in order, onto the end of *target; an effect
// that cannot be cloned is left out.
void AppendEffectClones(LEffect*& target, const LEffect* source);

// The last link of the list (where an effect is appended).
LEffect** EffectListEnd(LEffect*& head);
