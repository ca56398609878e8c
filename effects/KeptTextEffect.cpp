/*
 * Carries an effect's parameter text through reading, comparing and writing without parsing it,
 * and builds on that an effect backed by a registered VirtualDub filter. There the type id does
 * double duty: its distance from the first filter type is the number that finds the filter in the
 * host.
 */
#include "effects/KeptTextEffect.h"

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTypes.h"
#include "effects/VirtualDubFilterEffect.h"
#include "effects/vdfilter/VdFilterHost.h"
#include "effects/vdfilter/VdFilterNode.h"

LEffect* LKeptTextEffect::Clone() const { return CheckedNew<LKeptTextEffect>(*this); }

bool LKeptTextEffect::Equals(const LEffect& other) const {
  if (other.typeId != typeId) return false;
  const auto* kept = dynamic_cast<const LKeptTextEffect*>(&other);
  return kept && kept->text.Equals(text);
}

void LKeptTextEffect::WriteParams(LStringA* out) const {
  out->Clear();
  if (text.length) out->AppendN(text.data, text.length);
  out->Terminate();
}

void LKeptTextEffect::ReadParams(const char* params) {
  text.Clear();
  // Null parameters leave the text empty.
  if (params) text.AppendText(params);
  text.Terminate();
}

LVirtualDubFilterEffect::LVirtualDubFilterEffect(int32_t typeId) : LKeptTextEffect(typeId) {
  // The catalogue shows the registered filter's own name.
  if (const LVdFilterDef* filter = LVdFilterHost::Instance().FindFilter(FilterNumber()))
    CopyMaxPathW(filterName, filter->name);
}

// The name comes from the other effect, so a copy needs no second lookup in the host.
LVirtualDubFilterEffect::LVirtualDubFilterEffect(const LVirtualDubFilterEffect& other) : LKeptTextEffect(other) {
  CopyMaxPathW(filterName, other.filterName);
}

LEffect* LVirtualDubFilterEffect::Clone() const { return CheckedNew<LVirtualDubFilterEffect>(*this); }

int32_t LVirtualDubFilterEffect::FilterNumber() const { return typeId - kEffectTypeFirstFilter; }

LFrameSourcePtr& LVirtualDubFilterEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                           const LImageFormat& target) const {
  // The filter's own builder goes first; the general effect builder is used only when that one
  // returns false.
  if (BuildVdFilterEffectNode(out, upstream, *this)) return out;
  return BuildEffectRenderNode(out, upstream, *this, target);
}
