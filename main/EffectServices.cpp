#include "main/EffectServices.h"

#include "effects/EffectChainFilter.h"
#include "render/RenderHooks.h"

namespace {

class LEffectChainServices final : public LEffectChainRenderHook {
 public:
  LFrameSourcePtr CreateEffectChainFilter(const LFrameSourcePtr& source, const LEffectChain& chain,
                                          const LVideoFormat& format) override {
    return BuildEffectChainFilter(source, chain, format.image);
  }
};

}  // namespace

void RegisterEffectServices() {
  static LEffectChainServices services;
  SetEffectChainRenderHook(&services);
}
