/*
 * Gives the sequence renderer a hook that builds an LTransitionSource from the clips and timing of
 * each mix.
 */
#include "transitions/RegisterTransitions.h"

#include "base/containers/CheckedAlloc.h"
#include "render/RenderHooks.h"
#include "transitions/TransitionSource.h"

namespace {

class LTransitionSourceHook final : public LTransitionRenderHook {
 public:
  LFrameSourcePtr CreateTransitionSource(const LTransitionMix& mix) override {
    return LFrameSourcePtr(CheckedNew<LTransitionSource>(mix.a, mix.b, mix.type, mix.data, mix.durationA,
                                                         mix.durationB, mix.format, mix.clipADuration,
                                                         mix.clipAPosition, mix.clipBPosition, mix.duration));
  }
};

// Static storage, because RegisterTransitions hands over only the address and the hook is called
// after it returns.
LTransitionSourceHook gHook;

}  // namespace

void RegisterTransitions() { SetTransitionRenderHook(&gHook); }
