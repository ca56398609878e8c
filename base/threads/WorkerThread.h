// PrQThread: one worker of a job queue's pool. It runs the jobs handed to it
// one at a time with its own sink (cancelled by its stop event or by its
// job cancel event), tells the queue's owner when each starts and ends, and
// takes the next queued job itself when it finishes one.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/threads/ProgressSink.h"
#include "base/threads/QueuedJob.h"
#include "base/threads/Thread.h"

class LJobKey;
class LJobQueue;

class PrQThread final : public LThread {
 public:
  explicit PrQThread(LJobQueue* queue);
  // Stops the thread (without time-out) and deletes a job never run.
  ~PrQThread() override;

  void Run() override;

  // No job in hand.
  bool IsIdle() const { return idle.load(std::memory_order_acquire); }
  // Failed after a hand-over, the work's result once it ran.
  LJobResult LastResult() const { return lastResult.load(std::memory_order_acquire); }
  // The last text the running job's sink showed as an error (worker thread).
  const char16_t* ErrorText() const { return errorText; }
  // The thread id while the worker loop runs, else 0.
  uint32_t LoopThreadId() const { return loopThreadId.load(std::memory_order_acquire); }
  LProject* Project() const { return project; }

 private:
  friend class LJobQueue;

  // The sink handed to the jobs: display reports are dropped, an error is
  // kept and reported to the owner.
  class LWorkerSink final : public LProgressSink {
   public:
    explicit LWorkerSink(PrQThread* worker) : worker(worker) {}
    ~LWorkerSink() = default;
    bool IsCancelled() override;
    // 1 when the job is cancelled or the thread stops, 0 when the time passed.
    LWaitResult WaitMs(uint32_t ms) override;
    // 0 the handle, 1 cancelled or stopped, 2 time-out.
    LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) override;
    // At most 62 caller handles (the job cancel and stop events take two).
    LWaitResult WaitForHandles(LHandleSet* set, uint32_t ms) override;
    void ShowError(const char16_t* text) override;

   private:
    LWaitResult WaitWithCancel(const PlatformHandle* callerHandles, uint32_t count, uint32_t ms);
    PrQThread* worker;
  };

  // Waits until a job is handed over (true) or the thread is stopped (false).
  bool WaitForJob();
  // Runs the job in hand: start notice, work, end notice (not after a
  // cancel), then deletes it and its key.
  void RunCurrentJob();
  // Gives a notice to the owner (or drops it) and keeps its key.
  void StoreNotice(LJobNotice* notice);
  // Posts the notice record to the queue's window, when there is one.
  void PostRecord();
  // Whether the running job's key equals key (takes the worker lock).
  bool RunsJobEqualTo(const LJobKey& key);
  // Signals the job cancel event.
  void CancelJob();

  LJobQueue* queue;
  LQueuedJob* currentJob = nullptr;  // handed over under the queue lock while idle
  LJobKey* currentKey = nullptr;     // guarded by keyLock
  std::mutex keyLock;
  std::atomic<LJobResult> lastResult{LJobResult::kDone};
  // Under the queue lock: no job in hand; the idle event was signalled for
  // the dispatcher; the worker loop runs and no stop was asked for.
  std::atomic<bool> idle{true};
  bool idleSignalled = false;
  bool takesJobs = false;
  // Signalled when the worker becomes idle while the dispatcher waits for a
  // free worker.
  PlatformHandle idleEvent;
  // A job was handed over; signalled only while the worker may sleep on it.
  PlatformHandle workEvent;
  std::atomic<bool> maySleep{false};
  // Set after a job when a matching wait watches this worker.
  PlatformHandle finishedEvent;
  std::atomic<bool> finishWatched{false};
  PlatformHandle cancelEvent;  // cancels the job in hand only
  // Raised before the cancel event is signalled, so that a hand-over resets
  // the event only when it may be set (saving a system call per job).
  std::atomic<bool> cancelRaised{false};
  // The notice record (worker thread).
  int32_t stage = kJobStageFinished;
  int32_t result = 0;
  uint64_t noticeKey = 0;
  char16_t errorText[260] = {};
  LWorkerSink sink{this};
  LProject* project;
  std::atomic<uint32_t> loopThreadId{0};
};
