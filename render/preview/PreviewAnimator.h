// LPreviewAnimator: drives a small animated preview (an effect or a
// transition played in a thumbnail). Frames are read ahead on their own
// thread; the animator keeps the frame being shown and the next one, and
// paces itself with a one-shot 20 ms timer on a hidden message target whose
// callback calls the owner's tick on the owning thread. The owner draws and
// starts the timer again.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"
#include "frame/VideoFrame.h"
#include "platform/MessageQueue.h"

class LPreviewAnimator;

// The owner's tick: called on the thread that made the animator.
using LPreviewTick = void (*)(LPreviewAnimator& animator, void* owner);

inline constexpr uint32_t kPreviewAnimatorTickMs = 20;

class LPreviewAnimator {
 public:
  // Makes the hidden timer target on the calling thread.
  LPreviewAnimator();
  ~LPreviewAnimator();
  LPreviewAnimator(const LPreviewAnimator&) = delete;
  LPreviewAnimator& operator=(const LPreviewAnimator&) = delete;

  // Replaces the read-ahead sink (two frames ahead, its thread at the
  // calling thread's priority) over source, releasing the previous one;
  // empties both frames, stores the mode, sets the one-shot timer again and
  // records the start time. A sink that cannot be made leaves the shared
  // null source; the timer is set all the same.
  void Start(int32_t startMode, const LFrameSourcePtr& source, LPreviewTick tick, void* owner);
  // Sets the one-shot timer again (the owner's tick does this after
  // drawing). False when the timer target is gone.
  bool ArmTimer();

  PlatformTarget targetWindow = 0;  // where the owner draws
  int64_t targetValue = 0;
  int32_t mode = -1;
  LFrameSourcePtr source;  // the read-ahead sink, or the shared null source
  LVideoFrame next;
  LVideoFrame shown;
  uint64_t startMs = 0;  // monotonic milliseconds

 private:
  static void OnTimer(PlatformTarget target, uint32_t message, uint64_t timerId, uint32_t tick);

  PlatformTarget timerTarget_ = 0;
  LPreviewTick tick_ = nullptr;
  void* owner_ = nullptr;
};
