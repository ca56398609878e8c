// LParticleEffect: the settings every particle effect shares (a keyed
// colour, size and opacity, the emission rate and lifetime, a six-colour
// list, a size range and the two switches choosing between them), with the
// writer, reader and comparisons of that shared part that the particle
// effects call from their own text and equality operations.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "effects/EffectParam.h"
#include "effects/ParamSetEffect.h"

class LParticleEffect : public LParamSetEffect {
 public:
  // "scale" 1, "opacity" 0.9, pf 5, lt 3000, six colours of pure red, sizes
  // 0 to 1.
  explicit LParticleEffect(int32_t typeId);
  // The given values; six white colours.
  LParticleEffect(int32_t typeId, int32_t pf, int32_t lt, double opacity, double scale, double sizeMin,
                  double sizeMax);
  LParticleEffect(const LParticleEffect& other) = default;

  bool IsActive() const override { return true; }
  // Particles move over the whole clip: 0 to 1.
  bool GetKeyTimeRange(double* first, double* last) const override;
  void WriteParams(LStringA* out) const override { out->Clear(); }
  // The five keyed parameters r, g, b, scale, opacity; how many a class
  // exposes is its GetParamCount (0 here).
  const LEffect* GetParam(int32_t index) const override;
  LEffect* GetParam(int32_t index) override;
  // Whatever a class exposes, these look at all five.
  bool HasKeyframes() const override;
  void ClearKeyframes() override;
  bool RemoveKeyframe(const void* key) override;
  bool MoveKeyframe(const void* key, double position) override;

  // "pf", "lt", "randsize", "r", "g", "b", "scale", "opacity",
  // "usedefaultcolor", replacing out's text.
  void WriteBaseParamsNoColors(LStringA* out) const;
  // The same and then "c0".."c5".
  void WriteBaseParams(LStringA* out) const;
  // The shared keys from a parsed text: missing pf and lt read 0, a missing
  // colour reads as 255 (pure red) and one that is no number stays.
  void ReadBaseParams(const LParamMap& map);
  bool BaseEquals(const LParticleEffect& other) const;
  // The single colour when usedefaultcolor is set, else the six colours.
  bool ColorsEqual(const LParticleEffect& other) const;
  // "scale" when randsize is clear, else the size range.
  bool SizeEquals(const LParticleEffect& other) const;
  // Null changes nothing.
  void SetColors(const uint32_t* sixColors);

  static constexpr int32_t kColorCount = 6;

  LEffectParam red;      // "r"
  LEffectParam green;    // "g"
  LEffectParam blue;     // "b"
  LEffectParam scale;    // fixed particle size
  LEffectParam opacity;
  int32_t pf;  // particles per second
  int32_t lt;  // lifetime, milliseconds
  uint8_t useDefaultColor = 1;
  uint8_t randSize = 0;
  uint32_t colors[kColorCount];  // 0x00BBGGRR
  double sizeMin;
  double sizeMax;
};
