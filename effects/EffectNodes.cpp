/*
 * Builds an effect's render or audio node by asking the registered factory first and falling back
 * step by step to passing the upstream through. The factory pointer is the only shared state; each
 * build loads it once, so the null test and the call use the same factory even if another is
 * registered meanwhile.
 */
#include "effects/EffectNodes.h"

#include <atomic>

#include "base/media/AudioSource.h"
#include "effects/TransformNodes.h"
#include "frame/FrameSource.h"
#include "project/Effect.h"

namespace {
std::atomic<LEffectNodeFactory*> registered{nullptr};
}

void SetEffectNodeFactory(LEffectNodeFactory* factory) { registered.store(factory); }

LFrameSourcePtr& BuildEffectRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                                       const LImageFormat& target) {
  LEffectNodeFactory* factory = registered.load();
  if (factory && factory->CreateRenderNode(out, upstream, effect, target)) return out;
  if (BuildTransformNode(out, upstream, effect, target)) return out;
  // The qualified call skips virtual dispatch, so an override that itself calls this function is
  // not entered again.
  return effect.LEffect::CreateRenderNode(out, upstream, target);
}

LAudioSourceRef& BuildEffectAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, const LEffect& effect,
                                      int64_t startMs, int64_t endMs) {
  LEffectNodeFactory* factory = registered.load();
  if (factory && factory->CreateAudioNode(out, upstream, effect, startMs, endMs)) return out;
  return effect.LEffect::CreateAudioNode(out, upstream, startMs, endMs);
}
