// The eight particle effects over the shared particle base: Balloons (82),
// Snowflakes (83), Snow (84), Pixie Dust (92), Fireworks (93), Petals (98),
// Stars (114) and Fire (115): their own parameters, texts, comparisons, the
// order they expose parameters in, and their render nodes.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/ParticleEffectBase.h"

// The common part of the eight classes: the node each makes, and the
// keyframe edits that reach the base parameters and the class's own ones.
class LParticleKindEffect : public LParticleEffect {
 public:
  using LParticleEffect::LParticleEffect;
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  bool HasKeyframes() const override;
  void ClearKeyframes() override;
  bool RemoveKeyframe(const void* key) override;
  bool MoveKeyframe(const void* key, double position) override;

 protected:
  // The class's own keyed parameters (those the keyframe edits reach after
  // the base ones); none for the classes that keep to the base.
  virtual int32_t OwnCount() const { return 0; }
  virtual LEffectParam* Own(int32_t index) { return nullptr; }
  const LEffectParam* Own(int32_t index) const { return const_cast<LParticleKindEffect*>(this)->Own(index); }
  // Which parameter GetParam(i) gives.
  LEffect* ByOrder(const LEffect* const* order, int32_t count, int32_t index) const;
};

class LBalloonsEffect final : public LParticleKindEffect {
 public:
  LBalloonsEffect();
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 7; }
  LEffect* GetParam(int32_t index) override;
  const LEffect* GetParam(int32_t index) const override { return const_cast<LBalloonsEffect*>(this)->GetParam(index); }

  LEffectParam wa;  // wobble amplitude, degrees
  LEffectParam wf;  // wobble frequency, turns per second
  uint8_t ftb = 0;  // fall from the top

 protected:
  int32_t OwnCount() const override { return 2; }
  LEffectParam* Own(int32_t i) override { return i == 0 ? &wa : i == 1 ? &wf : nullptr; }
};

class LSnowflakesEffect final : public LParticleKindEffect {
 public:
  LSnowflakesEffect();
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  // Seven, and index 7 (dv) answers as well.
  int32_t GetParamCount() const override { return 7; }
  LEffect* GetParam(int32_t index) override;
  const LEffect* GetParam(int32_t index) const override {
    return const_cast<LSnowflakesEffect*>(this)->GetParam(index);
  }

  LEffectParam sf;   // sway frequency, radians per second
  LEffectParam sa;   // sway amplitude, pixels
  LEffectParam ss;   // spin speed
  LEffectParam ssv;  // spin speed variation
  LEffectParam gl;   // stored only
  LEffectParam dv;   // size variation

 protected:
  int32_t OwnCount() const override { return 6; }
  LEffectParam* Own(int32_t i) override;
};

class LSnowEffect final : public LParticleKindEffect {
 public:
  LSnowEffect();
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 5; }
  LEffect* GetParam(int32_t index) override;
  const LEffect* GetParam(int32_t index) const override { return const_cast<LSnowEffect*>(this)->GetParam(index); }

  LEffectParam dv;  // size variation
  LEffectParam f;   // flake softness
  LEffectParam g;   // stored only

 protected:
  int32_t OwnCount() const override { return 3; }
  LEffectParam* Own(int32_t i) override { return i == 0 ? &dv : i == 1 ? &f : i == 2 ? &g : nullptr; }
};

class LPixieDustEffect final : public LParticleKindEffect {
 public:
  LPixieDustEffect();
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 10; }
  LEffect* GetParam(int32_t index) override;
  const LEffect* GetParam(int32_t index) const override {
    return const_cast<LPixieDustEffect*>(this)->GetParam(index);
  }

  LEffectParam speed;
  LEffectParam x;
  LEffectParam y;
  LEffectParam pulseIntensity;
  LEffectParam pulseCount;

 protected:
  int32_t OwnCount() const override { return 5; }
  LEffectParam* Own(int32_t i) override;
};

struct LBurstPoint {
  float x, y;
};

class LFireworksEffect final : public LParticleKindEffect {
 public:
  LFireworksEffect();
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  void WriteParams(LStringA* out) const override;
  // A shape count outside 1..10000, or a point without both keys, gives the
  // default 16 points.
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 8; }
  LEffect* GetParam(int32_t index) override;
  const LEffect* GetParam(int32_t index) const override {
    return const_cast<LFireworksEffect*>(this)->GetParam(index);
  }
  // Sixteen points on the unit circle, 22.5 degrees apart from (1, 0).
  static std::vector<LBurstPoint> DefaultShape();

  LEffectParam fssize;  // burst radius, fraction of half the larger side
  LEffectParam grav;    // spark drop at the end of its life, pixels
  LEffectParam trwid;   // trail width at the head, pixels
  int32_t trlen = 500;  // trail length, ms
  std::vector<LBurstPoint> shape;

 protected:
  int32_t OwnCount() const override { return 3; }
  LEffectParam* Own(int32_t i) override { return i == 0 ? &fssize : i == 1 ? &grav : i == 2 ? &trwid : nullptr; }
};

class LPetalsEffect final : public LParticleKindEffect {
 public:
  LPetalsEffect();
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  void WriteParams(LStringA* out) const override { WriteBaseParams(out); }
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 5; }
};

class LStarsEffect final : public LParticleKindEffect {
 public:
  LStarsEffect();
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  void WriteParams(LStringA* out) const override;
  // "rsize", when given, overrides "randsize".
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 10; }
  LEffect* GetParam(int32_t index) override;
  const LEffect* GetParam(int32_t index) const override { return const_cast<LStarsEffect*>(this)->GetParam(index); }

  LEffectParam spin;
  LEffectParam posx;
  LEffectParam posy;
  LEffectParam sizex;
  LEffectParam sizey;
};

struct LFireStop {
  uint32_t colour;  // 0xAARRGGBB
  float position;   // 0..1
};

class LFireEffect final : public LParticleKindEffect {
 public:
  LFireEffect();
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 7; }
  LEffect* GetParam(int32_t index) override;
  const LEffect* GetParam(int32_t index) const override { return const_cast<LFireEffect*>(this)->GetParam(index); }
  // The current r, g, b from the first stop's colour.
  void TakeColourFromGradient();

  LEffectParam cstren;     // centring strength
  LEffectParam posx;       // emitter, fraction of the width
  LEffectParam posy;       // emitter, fraction of the height
  LEffectParam hoffset;    // sideways spread
  LEffectParam vvelocity;  // upward speed
  std::vector<LFireStop> gradient;
};

// At most this many stops are taken from a text.
inline constexpr int32_t kMaxFireStops = 256;

// The five stops of preset 0..6 (6 is the default); other indices change
// nothing.
void ApplyFireGradientPreset(int32_t preset, std::vector<LFireStop>& stops);
void ResetFireGradient(LFireEffect& effect);

// Puts the eight classes and the Hand Drawn Overlay (whose strokes are
// painted as particles) into the effect class table. Idempotent.
void RegisterParticleEffects();
