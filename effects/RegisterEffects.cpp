/*
 * Gives the project model one factory object that forwards its requests to the effect classes.
 * Creation goes by type id, while requests about an existing effect find its concrete class by
 * dynamic_cast or pass it on to a reader of retired settings.
 */
#include "effects/RegisterEffects.h"

#include "effects/EffectClassTable.h"
#include "effects/EffectParam.h"
#include "effects/EffectSplit.h"
#include "effects/SpeedRampEffect.h"
#include "effects/TimingRotateEffects.h"
#include "project/EffectFactory.h"

namespace {

class LEffectClassFactory final : public LEffectFactory {
 public:
  LEffect* CreateEffect(int32_t typeId) override { return MakeEffect(typeId); }
  void ConvertLegacyBlur(LEffect* blur, const char* params) override { ReadRetiredBlurPart(blur, params); }
  void ConvertLegacySharpen(LEffect* sharpen, const char* params) override {
    ReadRetiredSharpenPart(sharpen, params);
  }
  // A Speed Ramp kept as text (made before its class) plays at normal speed.
  double GetSpeedRampPercent(const LEffect& speedRamp) override {
    const auto* ramp = dynamic_cast<const LSpeedRampEffect*>(&speedRamp);
    return ramp ? ramp->GetEffectiveSpeed() : 100.0;
  }
  // A still picture's stored turn and flips.
  void SetRotation(LEffect* effect, int32_t degrees, bool flipHorizontal, bool flipVertical) override {
    auto* rotate = dynamic_cast<LRotateEffect*>(effect);
    // dynamic_cast gives null both for a null pointer and for an effect of another class, so
    // either one is ignored.
    if (!rotate) return;
    rotate->rotation = degrees;
    rotate->horizontalFlip.value = flipHorizontal ? 1 : 0;
    rotate->verticalFlip.value = flipVertical ? 1 : 0;
  }
};

}  // namespace

void RegisterEffects() {
  // Only the address is handed over, so the factory must outlive this call; calling again
  // registers the same object.
  static LEffectClassFactory factory;
  SetEffectFactory(&factory);
}
