// The looks laid over the picture: Old Film (itself its "enable" switch),
// Noise (itself its "intensity" number), Night Vision and Dots. Old Film and
// Noise also read the older short text: their first parameter's text alone.
#pragma once

#include <cstdint>

#include "effects/FieldEffect.h"

// The effect of a film or texture type with its defaults; null for other
// types or when memory runs out.
LEffect* MakeFilmTextureEffect(int32_t typeId);

class LOldFilmEffect final : public LFieldEffect<LEffectSwitchParam> {
 public:
  LOldFilmEffect();
  LEffect* Clone() const override { return CheckedNew<LOldFilmEffect>(*this); }
  // Without "enable" the text is the short form: the switch alone, with
  // shake and flicker on and spots, lines and monochrome off. A current text
  // without "monochrome" turns monochrome on.
  void ReadParams(const char* text) override;
};

class LNoiseEffect final : public LFieldEffect<LEffectParam> {
 public:
  LNoiseEffect();
  LEffect* Clone() const override { return CheckedNew<LNoiseEffect>(*this); }
  // Without "saturation" the text is the short form: the intensity alone.
  void ReadParams(const char* text) override;
};
