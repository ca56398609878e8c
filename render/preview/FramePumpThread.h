// LFramePumpThread: the base of players that pump frames from a source into
// a sink on their own thread. The thread sets notice flags and posts to a
// message-only window; the window's handler, on the thread that made the
// object, reads and clears the flags and tells the listener.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/threads/QueuedSignal.h"
#include "base/threads/Thread.h"
#include "frame/FrameSink.h"
#include "frame/FrameSource.h"

class LFramePumpListener {
 public:
  virtual void OnTimeUpdated(int64_t ms, uint64_t user) {}
  virtual void OnEnded(uint64_t user) {}
  virtual void OnError(uint64_t user) {}
  virtual void OnSinkRefused(uint64_t user) {}

 protected:
  ~LFramePumpListener() = default;
};

class LFramePumpThread : public LMessageThread, protected LTQN {
 public:
  LFramePumpThread() = default;
  ~LFramePumpThread() override;

  LFramePumpListener* listener = nullptr;
  uint64_t userValue = 0;
  LFrameSourcePtr source;
  LFrameSinkRef sink;

 protected:
  // Thread side: raise a flag (and the time) and post.
  void PostTime(int64_t ms);
  void PostEnded();
  void PostSinkRefused();
  void OnQueuedNotify() override;

  std::atomic<bool> timeUpdated{false};
  std::atomic<bool> ended{false};
  std::atomic<bool> error{false};
  std::atomic<bool> sinkRefused{false};
  std::atomic<int64_t> currentTime{0};

 private:
  void Post();
};
