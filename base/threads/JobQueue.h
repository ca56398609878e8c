// LJobQueue: background work that outlives the command that asked for it
// (audio analysis, clip analysis, thumbnails, exports). A dispatcher thread
// owns the list of queued jobs and a fixed pool of PrQThread workers; jobs
// run oldest first, one per worker, and the workers report each job's start
// and end to the queue's owner through its hand-back window.
//
// A job is handed to a worker by whichever thread first sees both a job and
// a free worker: the pushing thread when a worker waits idle, a worker that
// has just finished one, or the dispatcher (after start-up; while all
// workers are busy it sleeps until one falls idle, with no time-out).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/threads/QueuedJob.h"
#include "base/threads/Thread.h"
#include "platform/MessageQueue.h"

class LJobKey;
class PrQThread;

enum class LJobKind : uint8_t { kAudioAnalysis, kClipAnalysis, kThumbnails, kExports };

// What differs between the kinds.
struct LJobKindTraits {
  bool poolFromRequest;  // else exactly one worker
  int32_t lockNumber;    // the queue lock's row in the lock-owner table
  uint32_t noticeCode;   // wparam of the notices posted to the owner
};
const LJobKindTraits& JobKindTraits(LJobKind kind);

class LJobQueue : public LThread {
 public:
  // Builds the pool: min(requested, RecommendedWorkerCount()) workers, at
  // least 1, for the audio-analysis and thumbnail kinds, one for the others.
  // A worker that cannot be allocated is left out (and reported).
  LJobQueue(LJobKind kind, LJobWork work, LJobNoticeOwner* owner, void* context, int32_t requestedPoolSize = 1);
  // Stops the dispatcher and the workers without time-out and deletes the
  // jobs still queued, unrun.
  ~LJobQueue() override;

  // The dispatcher.
  void Run() override;

  // Takes the job: queued (or handed to an idle worker) when AcceptJob
  // agrees, deleted otherwise.
  void Push(LQueuedJob* job);
  // The same for a list linked through the jobs' next pointers, head first.
  void PushList(LQueuedJob* head);
  // Unlinks and returns the oldest queued job; null when none is queued.
  LQueuedJob* PopJob();
  // Cancels the running jobs (they see IsCancelled; one that then returns 1
  // gets no end notice) and deletes every queued job unrun. Workers stay.
  void CancelAll();

  // Audio analysis: a running job with an equal key is cancelled (true);
  // otherwise the newest queued job with the same path and stream is deleted
  // (false).
  bool CancelMatchingJob(const LJobKey& key);
  // Audio analysis: waits (through the queue's own sink, up to 1000 ms each)
  // for every worker running a job with an equal key to finish it.
  void WaitForMatchingJob(const LJobKey& key);
  // Thumbnails: takes the job; false (job deleted) when a worker not being
  // cancelled runs an equal key or a queued job has the same clip and
  // variant. Otherwise the job runs next, or, when an equal job is being
  // cancelled on a worker, after the jobs already queued.
  bool PushThumbnailJob(LQueuedJob* job);

  // The owner's hand-back window; workers read it at each post (0: none).
  void SetNotifyWindow(PlatformTarget window) { notifyWindow.store(window, std::memory_order_release); }
  int32_t WorkerCount() const { return workerCount; }
  PrQThread* Worker(int32_t index) const { return index >= 0 && index < workerCount ? workers[index] : nullptr; }
  LJobKind Kind() const { return kind; }

 protected:
  // Consulted under the queue lock before a job is queued; every job by default.
  virtual bool AcceptJob(LQueuedJob* job) { return true; }

 private:
  friend class PrQThread;

  // The queue lock, which records its holder in the lock-owner table.
  class LQueueLock {
   public:
    explicit LQueueLock(LJobQueue* queue);
    ~LQueueLock();

   private:
    LJobQueue* queue;
  };

  // These run with the queue lock held.
  LQueuedJob* PopOldestLocked();
  void LinkNewestLocked(LQueuedJob* job);
  void LinkOldestLocked(LQueuedJob* job);
  // The first worker with no job whose loop runs and is not stopping.
  PrQThread* ReadyIdleWorkerLocked();
  // Gives the job to a worker (idle, or one that has just finished a job).
  // Whoever handed a job to an idle worker wakes it with WakeWorker once the
  // lock is left.
  void HandOverLocked(PrQThread* worker, LQueuedJob* job);
  static void WakeWorker(PrQThread* worker);
  // Workers say when their loop starts and ends; a worker that is asked to
  // stop takes no more jobs.
  void SetTakesJobs(PrQThread* worker, bool takes);
  void StopWorkers();
  void ResetJobEventLocked(bool always);
  // For a worker that finished a job: hands it the oldest job (true), or
  // marks it idle when there is none or it is stopping (false).
  bool TakeNextJob(PrQThread* worker);

  void SignalJobEvent();
  // Push of a job whose key has been made.
  void PushKeyed(LQueuedJob* job);
  // Queues a job whose key is made, or hands it to an idle worker (woken
  // here); false when AcceptJob refused it (the caller deletes it).
  // *needsDispatcher is set when the job was queued while no worker takes jobs.
  bool QueueOrHandOver(LQueuedJob* job, bool* needsDispatcher);
  static void DeleteJobList(LQueuedJob* head);

  const LJobKind kind;
  const LJobKindTraits& traits;
  const LJobWork work;
  std::atomic<PlatformTarget> notifyWindow{0};
  LJobNoticeOwner* const owner;
  // Queued jobs, oldest (next to run) first.
  LQueuedJob* oldest = nullptr;
  LQueuedJob* newest = nullptr;
  std::mutex lock;
  PrQThread** workers = nullptr;  // counted array; the first workerCount are set
  int32_t workerCount = 0;
  // Manual-reset: set while jobs may be waiting. The flag spares the system
  // call when it is set already; both change under the lock or after a link.
  PlatformHandle jobEvent;
  std::atomic<bool> jobEventSet{false};
  // Under the lock: the dispatcher waits for a worker to become idle; how
  // many worker loops take jobs. While one does, a queued job needs no
  // dispatcher: a worker takes it when it finishes its own.
  bool dispatcherWantsIdle = false;
  int32_t workersTakingJobs = 0;
  void* const context;
};
