// LEffectChainFilter: a clip's video effects as one frame filter. It keeps
// its own copy of the chain and builds, once, a node for each active effect
// in chain order over a BGRA32 converter; effects after an active mask go
// into that mask's node until Clear Mask or the next active mask.
#pragma once

#include "frame/FrameFilter.h"
#include "project/clips/EffectChain.h"

class LEffectChainFilter final : public LFrameFilter {
 public:
  // outputFormat's width and height give the rendered picture's size. Null
  // kind 2 when the upstream is null or the built chain ends null; the
  // format is then the last node's (the null format).
  LEffectChainFilter(const LFrameSourcePtr& upstream, const LEffectChain& chain, const LImageFormat& outputFormat);
  // Releases the nodes before the chain copy they may point into.
  ~LEffectChainFilter() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

  const LEffectChain& Chain() const { return chain_; }

 private:
  bool BuildNodes(const LImageFormat& outputFormat);

  LEffectChain chain_;
};

// A chain filter over source for the chain at the output format, or the
// source itself when no effect of the chain is active; the shared null
// source when memory runs out.
LFrameSourcePtr BuildEffectChainFilter(const LFrameSourcePtr& source, const LEffectChain& chain,
                                        const LImageFormat& outputFormat);
