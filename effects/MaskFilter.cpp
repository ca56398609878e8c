#include "effects/MaskFilter.h"

#include <atomic>

#include "base/containers/CheckedAlloc.h"
#include "project/Effect.h"

namespace {
std::atomic<LMaskFilterMaker> registered{nullptr};
constexpr int32_t kClearMaskType = 400;
}  // namespace

LMaskFilter::LMaskFilter(const LFrameSourcePtr& upstream, const LEffect& mask)
    : LFrameFilter(upstream), mask_(CloneEffect(mask)) {}

LMaskFilter::~LMaskFilter() {
  FreeEffectList(effects_);
  delete mask_;
}

bool LMaskFilter::AddEffect(const LEffect& effect) {
  if (IsMaskEffectType(effect.typeId) || effect.typeId == kClearMaskType) return true;
  LEffect* copy = CloneEffect(effect);
  if (!copy) return false;
  copy->next = nullptr;
  *EffectListEnd(effects_) = copy;
  return true;
}

void SetMaskFilterMaker(LMaskFilterMaker maker) { registered.store(maker); }

LMaskFilter* CreateMaskFilter(const LFrameSourcePtr& upstream, const LEffect& mask) {
  if (LMaskFilterMaker maker = registered.load())
    if (LMaskFilter* node = maker(upstream, mask)) return node;
  return CheckedNew<LMaskFilter>(upstream, mask);
}

bool IsMaskEffectType(int32_t typeId) { return typeId == 48 || (typeId >= 110 && typeId <= 113); }
