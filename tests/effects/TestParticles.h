// A particle effect built on the shared base the way the particle classes
// build theirs: the base text, reader and comparison.
#pragma once

#include "base/containers/CheckedAlloc.h"
#include "base/formats/ParamMap.h"
#include "effects/ParticleEffectBase.h"

class LTestParticles final : public LParticleEffect {
 public:
  using LParticleEffect::LParticleEffect;
  LEffect* Clone() const override { return CheckedNew<LTestParticles>(*this); }
  bool Equals(const LEffect& other) const override {
    const auto* o = dynamic_cast<const LTestParticles*>(&other);
    return o && o->typeId == typeId && BaseEquals(*o);
  }
  void WriteParams(LStringA* out) const override { WriteBaseParams(out); }
  void ReadParams(const char* text) override {
    LParamMap map;
    map.Parse(text);
    ReadBaseParams(map);
  }
};
