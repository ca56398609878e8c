// LColorLookupTableFilter: the Color Lookup Table node. It reads the
// effect's ".cube" file once, when it is built, and maps every frame's
// colours through it, blended by the keyed strength. A missing or damaged
// file leaves frames unchanged.
#pragma once

#include <memory>

#include "effects/CubeLut.h"
#include "effects/EffectFilter.h"

class LColorLookupTableEffect;

class LColorLookupTableFilter final : public LEffectFilter {
 public:
  LColorLookupTableFilter(const LFrameSourcePtr& upstream, const LColorLookupTableEffect& effect);
  ~LColorLookupTableFilter() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  const LCubeLut& Table() const { return lut_; }

 private:
  std::unique_ptr<LColorLookupTableEffect> effect_;
  LCubeLut lut_;
};

// The strength byte at a strength value: trunc(value x 255), low byte.
uint8_t LutStrengthByte(double strength);

// The node of a Color Lookup Table effect; false for other effects.
bool BuildColorLookupTableNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);
