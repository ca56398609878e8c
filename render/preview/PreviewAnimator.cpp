/*
 * Runs the preview as a chain of single timer ticks. Start swaps in a new read-ahead sink, resets
 * the state of the run and arms the first tick. OnTimer then finds the animator through the
 * target's context and calls the stored tick, and the chain lasts only as long as that tick calls
 * ArmTimer.
 */
#include "render/preview/PreviewAnimator.h"

#include "base/containers/CheckedAlloc.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/Timer.h"
#include "render/ReadAheadFrameSource.h"

namespace {

constexpr uint64_t kReadAheadFrames = 2;

int64_t IgnoreMessages(PlatformTarget, uint32_t, uint64_t, int64_t, void*) { return 0; }

}  // namespace

LPreviewAnimator::LPreviewAnimator() { timerTarget_ = PlatformCreateTarget(IgnoreMessages, this); }

LPreviewAnimator::~LPreviewAnimator() {
  if (timerTarget_) PlatformDestroyTarget(timerTarget_);
}

void LPreviewAnimator::Start(int32_t startMode, const LFrameSourcePtr& upstream, LPreviewTick tick, void* owner) {
  source = LFrameSourcePtr();  // the previous sink ends its thread and lets its source go
  auto* readAhead = CheckedNew<LReadAheadFrameSource>(upstream, kReadAheadFrames, false);
  if (readAhead) {
    if (!readAhead->Thread().IsRunning()) readAhead->Thread().Start(PlatformGetCurrentThreadPriority());
    source = LFrameSourcePtr(readAhead);
  }
  mode = startMode;
  next.buffer.Reset();
  next.time = 0;
  shown.buffer.Reset();
  shown.time = 0;
  tick_ = tick;
  owner_ = owner;
  // A tick still pending from an earlier Start would otherwise cut the new run's first interval
  // short.
  if (timerTarget_) PlatformKillTimer(timerTarget_, reinterpret_cast<uint64_t>(this));
  ArmTimer();
  startMs = PlatformTickCount64();
}

bool LPreviewAnimator::ArmTimer() {
  return timerTarget_ &&
         PlatformSetTimer(timerTarget_, reinterpret_cast<uint64_t>(this), kPreviewAnimatorTickMs, OnTimer);
}

void LPreviewAnimator::OnTimer(PlatformTarget target, uint32_t, uint64_t timerId, uint32_t) {
  // Ended before the tick runs: ArmTimer reuses the same id, so ending it afterwards would cancel
  // the timer the tick has just set.
  PlatformKillTimer(target, timerId);  // one shot
  auto* self = static_cast<LPreviewAnimator*>(PlatformTargetContext(target));
  if (self && self->tick_) self->tick_(*self, self->owner_);
}
