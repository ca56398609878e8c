// LStatefulEffectFilter: a render node over its own copy of the effect and
// a state built from that copy once (tables, masks, work buffers), kept
// for the node's life. Each frame is read, checked to be BGRA32 in CPU
// memory and handed with its clip position to the node's step.
#pragma once

#include <memory>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectFilter.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "project/Effect.h"

template <typename State>
class LStatefulEffectFilter final : public LEffectFilter {
 public:
  // False makes the frame read fail.
  using Step = bool (*)(State& state, const LEffect& effect, LProgressSink& sink, LImageBuffer& frame, double p);

  LStatefulEffectFilter(const LFrameSourcePtr& upstream, const LEffect& effect, Step step)
      : LEffectFilter(upstream), effect_(effect.Clone()), step_(step) {
    if (effect_) state_ = std::make_unique<State>(*effect_);
    if (!effect_ || !state_) BecomeNull(kFrameNullUnusable);
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    LImageBuffer& image = frame.buffer;
    if (!image.IsValid() || image.format != kPixelBgra32 || !image.GetBits() || sink.IsCancelled()) return false;
    return step_(*state_, *effect_, sink, image, GetProgress(frame.time));
  }

 private:
  std::unique_ptr<LEffect> effect_;
  std::unique_ptr<State> state_;
  Step step_;
};

// Puts a new node of the state over upstream into out (the null source when
// it could not be made).
template <typename State>
void MakeStatefulNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                      typename LStatefulEffectFilter<State>::Step step) {
  out = LFrameSourcePtr(CheckedNew<LStatefulEffectFilter<State>>(upstream, effect, step));
}
