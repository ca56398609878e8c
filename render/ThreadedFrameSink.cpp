/*
 * Hands one frame at a time to a worker thread through two events: freeEvent_ is set while
 * inFlight_ belongs to the caller, goEvent_ while a frame awaits delivery. PutFrame and
 * PutFrameSwap wait for the first and set the second, and the thread does the reverse, so
 * inFlight_ needs no lock.
 */
#include "render/ThreadedFrameSink.h"

#include "base/threads/ThreadTable.h"
#include "platform/Event.h"
#include "platform/Thread.h"

LThreadedFrameSink::LThreadedFrameSink(const LFrameSinkRef& downstream) : downstream_(downstream) {
  format = downstream->format;
  freeEvent_ = PlatformCreateEvent(true, true);
  goEvent_ = PlatformCreateEvent(true, false);
  if (!freeEvent_ || !goEvent_) {
    nullKind = kFrameNullUnusable;
    return;
  }
  thread_.Start(PlatformGetCurrentThreadPriority());
}

LThreadedFrameSink::~LThreadedFrameSink() {
  WaitFree();
  // WaitFree has let the last frame through by now; a stop before that could be seen ahead of
  // goEvent_ and lose the frame.
  thread_.StopAndWait();
  downstream_->SetDuration(endTime_);
  inFlight_.Reset();
  PlatformCloseHandle(freeEvent_);
  PlatformCloseHandle(goEvent_);
}

bool LThreadedFrameSink::WaitFree() {
  // A sink thread that never started delivers nothing; waiting would hang.
  if (!freeEvent_ || !thread_.IsRunning()) return false;
  return PlatformWaitForHandle(freeEvent_, kPlatformInfinite) == kPlatformWaitObject0;
}

bool LThreadedFrameSink::PutFrameSwap(LVideoFrame& frame) {
  if (!WaitFree()) return false;
  PlatformResetEvent(freeEvent_);
  inFlight_.Swap(frame);
  PlatformSetEvent(goEvent_);
  return true;
}

bool LThreadedFrameSink::PutFrame(const LVideoFrame& frame) {
  if (!WaitFree()) return false;
  if (!inFlight_.CopyFrom(frame)) return false;
  // Reset only after the copy has succeeded: a failed copy leaves the sink free, so the next call
  // does not wait for a delivery nobody started.
  PlatformResetEvent(freeEvent_);
  PlatformSetEvent(goEvent_);
  return true;
}

void LThreadedFrameSink::LSinkThread::Run() {
  SetThreadActivityMark("tvsk - VideoSinkThread");
  PlatformHandle handles[2] = {StopEvent(), owner_->goEvent_};
  for (;;) {
    uint32_t which = PlatformWaitForHandles(handles, 2, kPlatformInfinite);
    if (which != kPlatformWaitObject0 + 1) return;
    PlatformResetEvent(owner_->goEvent_);
    // A refusing downstream is not looked at: the caller cannot undo a frame.
    owner_->downstream_->PutFrame(owner_->inFlight_);
    PlatformSetEvent(owner_->freeEvent_);
  }
}
