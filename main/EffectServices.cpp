/*
 * Connects the renderer's effect hooks to the builders in effects/ and text/. Two adapters without
 * state forward the calls: one turns a whole chain into a filter, the other makes the picture or
 * sound node of a single effect. Registration installs both and then registers the effect classes.
 */
#include "main/EffectServices.h"

#include "main/AudioEffectClasses.h"

#include "effects/EffectChainFilter.h"
#include "effects/EffectNodes.h"
#include "effects/EffectRenderers.h"
#include "effects/audio/AudioClipEffects.h"
#include "effects/masks/RegisterMaskEffects.h"
#include "effects/particles/ParticleEffects.h"
#include "render/RenderHooks.h"
#include "text/SimpleTextOverlayNode.h"

namespace {

class LEffectChainServices final : public LEffectChainRenderHook {
 public:
  LFrameSourcePtr CreateEffectChainFilter(const LFrameSourcePtr& source, const LEffectChain& chain,
                                          const LVideoFormat& format) override {
    // Of the video format, just the image part reaches the filter.
    return BuildEffectChainFilter(source, chain, format.image);
  }
};

// The effect nodes built so far; the others pass their frames through.
class LProgramEffectNodes final : public LEffectNodeFactory {
 public:
  bool CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                        const LImageFormat& target) override {
    // The second builder runs only when the text overlay builder returns false; false from both
    // goes back to the caller.
    return BuildSimpleTextOverlayNode(out, upstream, effect) || BuildRenderedEffectNode(out, upstream, effect, target);
  }
  bool CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, const LEffect& effect, int64_t startMs,
                       int64_t endMs) override {
    return BuildAudioClipNode(out, upstream, effect, startMs, endMs);
  }
};

}  // namespace

void RegisterEffectServices() {
  // Static because the hook receives its address, which must stay valid after this function
  // returns.
  static LEffectChainServices services;
  SetEffectChainRenderHook(&services);
  static LProgramEffectNodes nodes;
  SetEffectNodeFactory(&nodes);
  RegisterAudioClipEffects();
  RegisterEffectRenderClasses();
  RegisterMaskEffects();
  RegisterParticleEffects();
  RegisterAudioEffectClasses();
}
