// LThreadedFrameSink: a frame sink that delivers each frame to its downstream
// sink on its own thread ("ThreadVideoSink"), so that the caller renders the
// next frame while the previous one is written. Holds at most one frame.
#pragma once

#include <cstdint>

#include "base/threads/Thread.h"
#include "frame/FrameSink.h"

class LThreadedFrameSink : public LFrameSink {
 public:
  // Starts the thread at the calling thread's priority.
  explicit LThreadedFrameSink(const LFrameSinkRef& downstream);
  // Waits until the last frame has been delivered, stops the thread, then
  // gives the stored end time to the downstream sink.
  ~LThreadedFrameSink() override;

  bool IsNull() override { return downstream_->IsNull(); }
  uint8_t GetNullKind() override { return downstream_->GetNullKind(); }
  // Waits for the previous frame to be delivered, then hands over a copy.
  bool PutFrame(const LVideoFrame& frame) override;
  // The hand-over without copying: the caller's frame is swapped with the
  // frame in flight, so the caller gets back the buffer delivered before.
  bool PutFrameSwap(LVideoFrame& frame);
  // Kept and passed on when the adapter is destroyed, after the last frame.
  void SetDuration(int64_t lengthMs) override { endTime_ = lengthMs; }

 private:
  class LSinkThread : public LThread {
   public:
    explicit LSinkThread(LThreadedFrameSink* owner) : owner_(owner) { SetName("ThreadVideoSink"); }
    void Run() override;

   private:
    LThreadedFrameSink* owner_;
  };

  bool WaitFree();

  LSinkThread thread_{this};
  LFrameSinkRef downstream_;
  int64_t endTime_ = 0;
  PlatformHandle freeEvent_ = nullptr;
  PlatformHandle goEvent_ = nullptr;
  LVideoFrame inFlight_;
};
