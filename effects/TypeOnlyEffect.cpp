/*
 * Copies the effect and picks its sound node: type ids above kEffectTypeLastFilter go to the node
 * factory, the others to the base class.
 */
#include "effects/TypeOnlyEffect.h"

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTypes.h"

LEffect* LTypeOnlyEffect::Clone() const { return CheckedNew<LTypeOnlyEffect>(*this); }

LAudioSourceRef& LTypeOnlyEffect::CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream,
                                                  int64_t startMs, int64_t endMs) const {
  if (typeId > kEffectTypeLastFilter) return BuildEffectAudioNode(out, upstream, *this, startMs, endMs);
  return LEffect::CreateAudioNode(out, upstream, startMs, endMs);
}
