// LEffect: the base of every video and audio effect and of the effect
// parameters themselves. The effect classes (and their render nodes) live in
// the effect subsystems above and derive from this; a clip's chain owns them.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LAudioSourceRef;
class LFrameSourcePtr;
struct LImageFormat;

// Bits of LEffect::flags, the user-interface state an effect carries.
enum : uint64_t {
  kEffectFlagSelected = 2,   // the chain's selected effect in the effects panel
  kEffectFlagCollapsed = 4,  // its parameter panel is collapsed
};

// Keyframe positions are fractions of the clip (0 its first frame, 1 its
// end). Operations on keyframes reach the parameters (GetParam) unless a
// class does them itself: the base hands them to each parameter in order,
// stopping at the first missing one.
class LEffect {
 public:
  // A new effect carries the preset name "Default Preset" and flags 0.
  explicit LEffect(int32_t typeId);
  // Copies the type id, the flags and the preset name; the copy is linked
  // nowhere.
  LEffect(const LEffect& other);
  LEffect& operator=(const LEffect&) = delete;
  virtual ~LEffect() = default;

  // A new copy made by the effect type's copy constructor; null when memory
  // runs out (the failure is reported by the effect).
  virtual LEffect* Clone() const = 0;
  // out becomes a source that yields upstream's frames with the effect
  // applied; target describes the chain's output (BGRA, its size, square
  // pixels). The base passes upstream through. Returns out.
  virtual LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                            const LImageFormat& target) const;
  // The same for sound; startMs and endMs are the clip range the effect
  // covers (keyframe positions map onto it). The base passes upstream
  // through (the shared silent stream when upstream is empty).
  virtual LAudioSourceRef& CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, int64_t startMs,
                                           int64_t endMs) const;
  // No effect has an extra feature: false, and the run reports 2 (failed).
  virtual bool QueryFeature() const { return false; }
  virtual int32_t RunFeature(int32_t* result);
  virtual bool Equals(const LEffect& other) const = 0;
  // Whether the effect changes anything with its present values.
  virtual bool IsActive() const { return true; }
  virtual bool HasKeyframes() const { return true; }
  virtual void ClearKeyframes();
  // The key is a keyframe node by identity; true when a parameter had it.
  virtual bool RemoveKeyframe(const void* key);
  virtual bool MoveKeyframe(const void* key, double position);
  // Replaces out's text with the effect's own parameter string (the base
  // writes the empty text).
  virtual void WriteParams(LStringA* out) const;
  // Sets the parameters from such a string.
  virtual void ReadParams(const char* text) {}
  // The first and last key positions over the active parameters that have
  // keys; false, outputs untouched, when there are none.
  virtual bool GetKeyTimeRange(double* first, double* last) const;
  // Mirrors the keys in time (position p becomes 1 - p), for reversed clips.
  virtual void ReverseKeyframes();
  virtual int64_t GetUserData() const { return 0; }
  virtual void SetUserData(int64_t value) {}
  // Keeps the curve on one side of the position and drops the keys on the
  // other.
  virtual void TrimKeyframes(double position, bool keepBefore);
  // Adds delta to every key position (the offset operation).
  virtual void ShiftKeyframes(double delta);
  // Multiplies every key position and control-point time offset by factor.
  virtual void ScaleKeyframes(double factor);
  // For effects with animated state outside their parameters: hands the part
  // after the position to tail.
  virtual void SplitAt(LEffect* tail, double position) {}
  // Parameter level: this keeps the keys before the position, tail (the same
  // kind of parameter) receives the rest.
  virtual void SplitKeyframesAt(LEffect* tail, double position) {}
  // Effect level, when a clip is split: other (a copy of this effect) becomes
  // the part after the position and this the part before it. Nothing happens
  // without keyframes; otherwise the flags go to other, SplitAt runs, and
  // each parameter is split into other's parameter of the same index with
  // its flags and user data. Nothing is split when a parameter is missing
  // on either side.
  virtual void SplitKeyframes(LEffect* other, double position);
  // Copies the settings that are not parameters (and their kind's switches)
  // into another effect of the same type; the base copies nothing.
  virtual void CopySettingsTo(LEffect* other) const {}
  // May change a picture size into the size the effect puts out.
  virtual void AdjustOutputSize(int32_t* width, int32_t* height) const {}
  // The animatable parameters in the class's fixed order; null outside
  // 0..count-1 (a class may also answer null for one it does not expose).
  virtual int32_t GetParamCount() const { return 0; }
  virtual const LEffect* GetParam(int32_t index) const { return nullptr; }
  virtual LEffect* GetParam(int32_t index) { return nullptr; }

  // Keeps at most 259 characters; returns how many were kept.
  int32_t SetPresetName(const char16_t* name);
  const char16_t* GetPresetName() const { return presetName; }
  // Reads the stored preset of this effect's type under the name and takes
  // its name; false, effect unchanged, when there is none. The preset store
  // belongs to the effect subsystem, which defines this (effects/).
  bool ApplyPreset(const char16_t* name);

  int32_t typeId;
  uint64_t flags = 0;  // kEffectFlag...; never written to text, ignored by Equals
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
