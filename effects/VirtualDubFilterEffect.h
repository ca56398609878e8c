// LVirtualDubFilterEffect: the effect of a VirtualDub filter plug-in (type
// ids 500 to 1000). The type id alone names the filter: its filter number
// (id - 500) in the plug-in host's list of loaded filters. The stored text is
// kept and written back unchanged and is never read for a library to load.
#pragma once

#include <cstdint>

#include "effects/KeptTextEffect.h"

class LVirtualDubFilterEffect final : public LKeptTextEffect {
 public:
  explicit LVirtualDubFilterEffect(int32_t typeId);
  LVirtualDubFilterEffect(const LVirtualDubFilterEffect& other);

  LEffect* Clone() const override;
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;

  int32_t FilterNumber() const;

  char16_t filterName[kMaxPath] = {};  // the filter's own name (display names have none)
};
