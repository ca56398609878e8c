#include "effects/RegisterEffects.h"

#include "effects/EffectClassTable.h"
#include "effects/EffectParam.h"
#include "effects/EffectSplit.h"
#include "project/EffectFactory.h"

namespace {

class LEffectClassFactory final : public LEffectFactory {
 public:
  LEffect* CreateEffect(int32_t typeId) override { return MakeEffect(typeId); }
  void ConvertLegacyBlur(LEffect* blur, const char* params) override { ReadRetiredBlurPart(blur, params); }
  void ConvertLegacySharpen(LEffect* sharpen, const char* params) override {
    ReadRetiredSharpenPart(sharpen, params);
  }
  // A Speed Ramp is a percentage parameter; until its class is registered
  // it is kept as text and plays at normal speed.
  double GetSpeedRampPercent(const LEffect& speedRamp) override {
    const auto* param = dynamic_cast<const LEffectParam*>(&speedRamp);
    return param ? param->value : 100.0;
  }
};

}  // namespace

void RegisterEffects() {
  static LEffectClassFactory factory;
  SetEffectFactory(&factory);
}
