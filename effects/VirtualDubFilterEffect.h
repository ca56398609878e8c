// LVirtualDubFilterEffect: the effect of a VirtualDub filter plug-in (type
// ids 500 to 1000: 500 + the filter's id in the plug-in host's list of
// loaded filters). The stored text is the filter's description ("path",
// "name", "desc", "maker", "data"), kept and written back unchanged. Its
// node runs the filter only when "path" is a module the user added
// (vdfilter/VdFilterHost.h); the text alone never loads a library.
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
