// The one-parameter effects. Each is its own parameter: a switch (the effect
// is on or off over time) or a number (its strength, with its own default,
// neutral value and range). Render nodes come from the node factory
// (EffectNodes.h); the audio Pan effect builds an audio node instead.
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectParam.h"
#include "effects/EffectSwitchParam.h"
#include "effects/EffectTypes.h"

// A switch effect: starts on; active while on (with keys: some key on).
class LSwitchEffect : public LEffectSwitchParam {
 public:
  explicit LSwitchEffect(int32_t typeId) : LEffectSwitchParam(typeId) {}
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
};

template <int32_t Id>
class LSwitchEffectOf final : public LSwitchEffect {
 public:
  LSwitchEffectOf() : LSwitchEffect(Id) {}
  LEffect* Clone() const override { return CheckedNew<LSwitchEffectOf>(*this); }
};

using LBlackAndWhiteEffect = LSwitchEffectOf<kEffectTypeBlackAndWhite>;
using LNegativeEffect = LSwitchEffectOf<kEffectTypeNegative>;
using LEdgeDetectionEffect = LSwitchEffectOf<kEffectTypeEdgeDetection>;
using LPosterizeEffect = LSwitchEffectOf<kEffectTypePosterize>;
using LAutoLevelsEffect = LSwitchEffectOf<kEffectTypeAutoLevels>;
using LInterlaceEffect = LSwitchEffectOf<kEffectTypeInterlace>;
using LXRayEffect = LSwitchEffectOf<kEffectTypeXRay>;
using LDreamEffect = LSwitchEffectOf<kEffectTypeDream>;
using LAutoFixEffect = LSwitchEffectOf<kEffectTypeAutoFix>;

// Hue Cycle animates by itself over the whole clip: it always reports keys
// and the key range [0, 1].
class LHueCycleEffect final : public LSwitchEffect {
 public:
  LHueCycleEffect() : LSwitchEffect(kEffectTypeHueCycle) {}
  LEffect* Clone() const override { return CheckedNew<LHueCycleEffect>(*this); }
  bool HasKeyframes() const override { return true; }
  bool GetKeyTimeRange(double* first, double* last) const override;
};

// The settings of a number effect type.
struct LNumberEffectSettings {
  int32_t typeId;
  double defaultValue;
  double neutral;
  double minimum;
  double maximum;
  bool alwaysActive;  // active whatever its value (Sepia, Oil Painting)
};

// The settings of the type; null for a type that is no number effect.
const LNumberEffectSettings* FindNumberEffectSettings(int32_t typeId);

// A number effect with the settings of its type; active when the value (or
// some key value) is 0.01 or more from its neutral value.
class LNumberEffect : public LEffectParam {
 public:
  explicit LNumberEffect(int32_t typeId);
  bool IsActive() const override;
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
};

template <int32_t Id>
class LNumberEffectOf final : public LNumberEffect {
 public:
  LNumberEffectOf() : LNumberEffect(Id) {}
  LEffect* Clone() const override { return CheckedNew<LNumberEffectOf>(*this); }
};

using LSepiaEffect = LNumberEffectOf<kEffectTypeSepia>;
using LOilPaintingEffect = LNumberEffectOf<kEffectTypeOilPainting>;
using LPixelateEffect = LNumberEffectOf<kEffectTypePixelate>;
using LSaturationEffect = LNumberEffectOf<kEffectTypeSaturation>;
using LHueEffect = LNumberEffectOf<kEffectTypeHue>;
using LTemperatureEffect = LNumberEffectOf<kEffectTypeTemperature>;
using LTransparencyEffect = LNumberEffectOf<kEffectTypeTransparency>;
using LExposureEffect = LNumberEffectOf<kEffectTypeExposure>;
using LMotionBlurEffect = LNumberEffectOf<kEffectTypeMotionBlur>;
using LDiffuseEffect = LNumberEffectOf<kEffectTypeDiffuse>;
using LGlowEffect = LNumberEffectOf<kEffectTypeGlow>;
using LBlurEffect = LNumberEffectOf<kEffectTypeBlur>;
using LSharpenEffect = LNumberEffectOf<kEffectTypeSharpen>;
using LSunglowEffect = LNumberEffectOf<kEffectTypeSunglow>;
using LElectricEffect = LNumberEffectOf<kEffectTypeElectric>;
using LRedwoodEffect = LNumberEffectOf<kEffectTypeRedwood>;
using LAquaEffect = LNumberEffectOf<kEffectTypeAqua>;
using LOrchidLightEffect = LNumberEffectOf<kEffectTypeOrchidLight>;

// The audio Pan effect (-100 left to 100 right): its node pans the clip's
// sound; its frames pass through.
class LPanEffect final : public LNumberEffect {
 public:
  LPanEffect() : LNumberEffect(kEffectTypePan) {}
  LEffect* Clone() const override { return CheckedNew<LPanEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  LAudioSourceRef& CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, int64_t startMs,
                                   int64_t endMs) const override;
};
