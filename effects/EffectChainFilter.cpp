/*
 * Turns an effect chain into a line of frame sources and passes frame reads to its end. While
 * building, upstream is the newest finished node and the input of the next one, starting from the
 * BGRA converter. An active mask is only remembered until an active effect follows; its node then
 * collects effects beside the line and becomes upstream when it is closed.
 */
#include "effects/EffectChainFilter.h"

#include "base/containers/CheckedAlloc.h"
#include "effects/FormatConvertFilter.h"
#include "effects/MaskFilter.h"

namespace {
constexpr int32_t kClearMaskType = 400;
}

LEffectChainFilter::LEffectChainFilter(const LFrameSourcePtr& upstream, const LEffectChain& chain,
                                       const LImageFormat& outputFormat)
    : LFrameFilter(upstream) {
  // The copy is filled before BuildNodes runs, because the nodes are made from its effects and not
  // from the caller's.
  chain_.CopyFrom(chain);
  if (this->upstream->IsNull()) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  length = this->upstream->length;
  bool built = BuildNodes(outputFormat);
  format = this->upstream->format;
  if (!built) BecomeNull(kFrameNullUnusable);
}

// chain_ would be destroyed before the base class's upstream, so the nodes are let go here by
// hand.
LEffectChainFilter::~LEffectChainFilter() { upstream.Clear(); }

bool LEffectChainFilter::BuildNodes(const LImageFormat& outputFormat) {
  upstream = MakeBgraConverter(upstream);
  LImageFormat nodeFormat;
  nodeFormat.Set(kPixelBgra32, outputFormat.width, outputFormat.height);

  const LEffect* pendingMask = nullptr;
  LFrameSourcePtr openMask;  // the shared null source while none is open
  LMaskFilter* openNode = nullptr;
  auto closeMask = [&] {
    if (!openNode) return;
    upstream = openMask;
    openMask.Clear();
    openNode = nullptr;
  };
  for (const LEffect* effect = chain_.effects; effect; effect = effect->next) {
    if (IsMaskEffectType(effect->typeId)) {
      // An inactive mask drops a mask still waiting for its first effect, but leaves an open mask
      // node open.
      pendingMask = effect->IsActive() ? effect : nullptr;
      continue;
    }
    if (effect->typeId == kClearMaskType) {
      closeMask();
      pendingMask = nullptr;
      continue;
    }
    if (!effect->IsActive()) continue;
    // Mask, A, B, Clear Mask, C, all active, becomes a mask node holding A and B, with C's node on
    // top of it.
    if (pendingMask) {
      closeMask();
      openNode = CreateMaskFilter(upstream, *pendingMask);
      openMask.Attach(openNode);
      pendingMask = nullptr;
      if (!openNode) {
        // No memory for the mask node: the chain ends null.
        upstream.Clear();
        return false;
      }
    }
    if (openNode) {
      openNode->AddEffect(*effect);
      continue;
    }
    LFrameSourcePtr result;
    effect->CreateRenderNode(result, upstream, nodeFormat);
    upstream = result;
  }
  // A mask that runs to the end of the chain is not yet part of upstream; without this its effects
  // would be lost.
  closeMask();
  return !upstream->IsNull();
}

bool LEffectChainFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (IsNull()) return false;
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  return !sink.IsCancelled();
}

LFrameSourcePtr BuildEffectChainFilter(const LFrameSourcePtr& source, const LEffectChain& chain,
                                        const LImageFormat& outputFormat) {
  if (!chain.HasActiveEffect()) return source;
  return LFrameSourcePtr(CheckedNew<LEffectChainFilter>(source, chain, outputFormat));
}
