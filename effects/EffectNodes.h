// The node factory through which effects build their render and audio
// nodes. The node classes belong to the effect renderers and the audio
// effects, which register a factory at start-up; until one is registered,
// or when it declines an effect, nodes pass their upstream through.
#pragma once

#include <cstdint>

class LAudioSourceRef;
class LEffect;
class LFrameSourcePtr;
struct LImageFormat;

class LEffectNodeFactory {
 public:
  virtual ~LEffectNodeFactory() = default;
  // Fills out with the node of the effect (which keeps its own copy of the
  // effect) over upstream; false when the factory has no node for it.
  virtual bool CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                                const LImageFormat& target) = 0;
  virtual bool CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, const LEffect& effect,
                               int64_t startMs, int64_t endMs) = 0;
};

// Registers the factory (null removes it); the caller keeps it alive.
void SetEffectNodeFactory(LEffectNodeFactory* factory);

// The node of the effect from the registered factory, else this folder's
// own node of the effect (the transform nodes), else a new reference to
// upstream (LEffect's pass-through). Returns out.
LFrameSourcePtr& BuildEffectRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                                       const LImageFormat& target);
LAudioSourceRef& BuildEffectAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, const LEffect& effect,
                                      int64_t startMs, int64_t endMs);
