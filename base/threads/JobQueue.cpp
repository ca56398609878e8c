#include "base/threads/JobQueue.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/CountedArray.h"
#include "base/threads/JobKeys.h"
#include "base/threads/ThreadArray.h"
#include "base/threads/ThreadTable.h"
#include "base/threads/WorkerCount.h"
#include "base/threads/WorkerThread.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace {

// How long WaitForMatchingJob waits for each worker.
constexpr uint32_t kMatchingJobWaitMs = 1000;

const LJobKindTraits kTraits[] = {
    {true, 6, 2},   // audio analysis
    {false, 4, 4},  // clip analysis
    {true, 2, 1},   // thumbnails
    {false, 5, 7},  // exports
};

}  // namespace

const LJobKindTraits& JobKindTraits(LJobKind kind) { return kTraits[static_cast<int>(kind)]; }

LJobQueue::LQueueLock::LQueueLock(LJobQueue* queue) : queue(queue) {
  queue->lock.lock();
  NoteLockOwner(queue->traits.lockNumber);
}

LJobQueue::LQueueLock::~LQueueLock() {
  ClearLockOwner(queue->traits.lockNumber);
  queue->lock.unlock();
}

LJobQueue::LJobQueue(LJobKind kind, LJobWork work, LJobNoticeOwner* owner, void* context, int32_t requestedPoolSize)
    : kind(kind), traits(JobKindTraits(kind)), work(work), owner(owner), context(context) {
  SetName("LJobQueue");
  jobEvent = PlatformCreateEvent(true, false);
  int32_t size = traits.poolFromRequest ? JobPoolSize(requestedPoolSize) : 1;
  workers = NewCountedArray<PrQThread*>(static_cast<uint64_t>(size));
  if (!workers) return;
  for (int32_t i = 0; i < size; ++i) {
    auto* worker = new (std::nothrow) PrQThread(this);
    if (!worker) {
      ReportAllocationFailure();
      continue;
    }
    workers[workerCount++] = worker;
  }
}

LJobQueue::~LJobQueue() {
  StopAndWait(kWaitInfinite);
  StopWorkers();
  DeleteThreadPtrArray(workers);  // stops each, then deletes it
  workers = nullptr;
  workerCount = 0;
  PlatformCloseHandle(jobEvent);
  DeleteJobList(oldest);
  oldest = newest = nullptr;
}

void LJobQueue::DeleteJobList(LQueuedJob* head) {
  while (head) {
    LQueuedJob* next = head->next;
    delete head;
    head = next;
  }
}

LQueuedJob* LJobQueue::PopOldestLocked() {
  LQueuedJob* job = oldest;
  if (!job) return nullptr;
  oldest = job->next;
  if (!oldest) newest = nullptr;
  job->next = nullptr;
  return job;
}

void LJobQueue::LinkNewestLocked(LQueuedJob* job) {
  job->next = nullptr;
  if (newest) {
    newest->next = job;
  } else {
    oldest = job;
  }
  newest = job;
}

void LJobQueue::LinkOldestLocked(LQueuedJob* job) {
  job->next = oldest;
  oldest = job;
  if (!newest) newest = job;
}

void LJobQueue::SetTakesJobs(PrQThread* worker, bool takes) {
  bool handed = false;
  {
    LQueueLock hold(this);
    // A stop asked for before the loop began is honoured.
    takes = takes && !worker->LThread::IsCancelled();
    if (takes != worker->takesJobs) workersTakingJobs += takes ? 1 : -1;
    worker->takesJobs = takes;
    // No worker that takes jobs sits idle while jobs wait (pushes rely on it).
    handed = takes && oldest && worker->idle.load(std::memory_order_relaxed);
    if (handed) {
      HandOverLocked(worker, PopOldestLocked());
      if (!oldest) ResetJobEventLocked(false);
    }
  }
  if (handed) WakeWorker(worker);
}

void LJobQueue::StopWorkers() {
  LQueueLock hold(this);
  for (int32_t i = 0; i < workerCount; ++i) {
    workers[i]->takesJobs = false;
    workers[i]->SignalStop();
  }
  workersTakingJobs = 0;
}

PrQThread* LJobQueue::ReadyIdleWorkerLocked() {
  for (int32_t i = 0; i < workerCount; ++i) {
    PrQThread* w = workers[i];
    if (w->takesJobs && w->idle.load(std::memory_order_relaxed)) return w;
  }
  return nullptr;
}

void LJobQueue::WakeWorker(PrQThread* worker) {
  // See PrQThread::WaitForJob: the hand-over cleared idle before this read.
  if (worker->maySleep.load(std::memory_order_seq_cst)) PlatformSetEvent(worker->workEvent);
}

void LJobQueue::HandOverLocked(PrQThread* worker, LQueuedJob* job) {
  if (worker->idleSignalled) {
    worker->idleSignalled = false;
    PlatformResetEvent(worker->idleEvent);
  }
  // Before the key is visible, so a cancel aimed at this job is never undone.
  // Every cancel of a job in hand is signalled under this lock or while the
  // job's key is visible, never in between.
  if (worker->cancelRaised.exchange(false, std::memory_order_acq_rel)) PlatformResetEvent(worker->cancelEvent);
  worker->lastResult.store(LJobResult::kFailed, std::memory_order_release);
  worker->currentJob = job;
  // The worker cleared its key after its last job.
  if (job->queuedKey) {
    std::lock_guard<std::mutex> hold(worker->keyLock);
    worker->currentKey = job->queuedKey;
  }
  job->queuedKey = nullptr;
  // Last: a worker looking for a job runs it as soon as it sees this.
  worker->idle.store(false, std::memory_order_seq_cst);
}

void LJobQueue::ResetJobEventLocked(bool always) {
  // Workers that empty the list skip the system call when the event is not
  // set; the dispatcher always resets, so a signal that raced past the flag
  // wakes it once at most.
  if (jobEventSet.exchange(false, std::memory_order_acq_rel) || always) PlatformResetEvent(jobEvent);
}

void LJobQueue::SignalJobEvent() {
  if (!jobEventSet.exchange(true, std::memory_order_acq_rel)) PlatformSetEvent(jobEvent);
}

bool LJobQueue::TakeNextJob(PrQThread* worker) {
  LQueueLock hold(this);
  if (oldest && worker->takesJobs) {
    HandOverLocked(worker, PopOldestLocked());
    if (!oldest) ResetJobEventLocked(false);
    return true;
  }
  worker->idle.store(true, std::memory_order_release);
  if (dispatcherWantsIdle && !worker->idleSignalled) {
    worker->idleSignalled = true;
    PlatformSetEvent(worker->idleEvent);
  }
  return false;
}

bool LJobQueue::QueueOrHandOver(LQueuedJob* job, bool* needsDispatcher) {
  PrQThread* idleWorker;
  {
    LQueueLock hold(this);
    if (!AcceptJob(job)) return false;
    idleWorker = oldest ? nullptr : ReadyIdleWorkerLocked();
    if (idleWorker) {
      HandOverLocked(idleWorker, job);
    } else {
      LinkNewestLocked(job);
      if (workersTakingJobs == 0) *needsDispatcher = true;
    }
  }
  if (idleWorker) WakeWorker(idleWorker);
  return true;
}

void LJobQueue::Push(LQueuedJob* job) {
  if (!job) return;
  job->queuedKey = job->MakeKey();
  PushKeyed(job);
}

void LJobQueue::PushKeyed(LQueuedJob* job) {
  bool needsDispatcher = false;
  if (!QueueOrHandOver(job, &needsDispatcher)) {
    delete job;
    return;
  }
  if (needsDispatcher) SignalJobEvent();
}

void LJobQueue::PushList(LQueuedJob* head) {
  bool needsDispatcher = false;
  while (head) {
    LQueuedJob* job = head;
    head = job->next;
    job->next = nullptr;
    job->queuedKey = job->MakeKey();
    if (!QueueOrHandOver(job, &needsDispatcher)) delete job;
  }
  if (needsDispatcher) SignalJobEvent();
}

LQueuedJob* LJobQueue::PopJob() {
  LQueueLock hold(this);
  return PopOldestLocked();
}

void LJobQueue::CancelAll() {
  LQueuedJob* detached;
  {
    // Under the lock a job is either still queued (and detached here) or
    // already handed over with its cancel event reset (and cancelled here).
    LQueueLock hold(this);
    detached = oldest;
    oldest = newest = nullptr;
    for (int32_t i = 0; i < workerCount; ++i) {
      if (workers[i]->IsRunning()) workers[i]->CancelJob();
    }
  }
  DeleteJobList(detached);
}

bool LJobQueue::CancelMatchingJob(const LJobKey& key) {
  for (int32_t i = 0; i < workerCount; ++i) {
    PrQThread* w = workers[i];
    std::lock_guard<std::mutex> hold(w->keyLock);
    if (w->currentKey && w->currentKey->Equals(key)) {
      w->CancelJob();
      return true;
    }
  }
  LQueuedJob* removed = nullptr;
  {
    LQueueLock hold(this);
    LQueuedJob* previous = nullptr;
    LQueuedJob* removedPrevious = nullptr;
    // The newest match: the last one in run order.
    for (LQueuedJob* job = oldest; job; previous = job, job = job->next) {
      if (job->queuedKey && job->queuedKey->SameQueuedWork(key)) {
        removed = job;
        removedPrevious = previous;
      }
    }
    if (removed) {
      (removedPrevious ? removedPrevious->next : oldest) = removed->next;
      if (newest == removed) newest = removedPrevious;
      removed->next = nullptr;
    }
  }
  delete removed;
  return false;
}

void LJobQueue::WaitForMatchingJob(const LJobKey& key) {
  for (int32_t i = 0; i < workerCount; ++i) {
    PrQThread* w = workers[i];
    // Watched before looking: a job that ends after the look sets the event.
    PlatformResetEvent(w->finishedEvent);
    w->finishWatched.store(true, std::memory_order_seq_cst);
    if (w->RunsJobEqualTo(key)) (void)LThread::WaitForHandle(w->finishedEvent, kMatchingJobWaitMs);
  }
}

bool LJobQueue::PushThumbnailJob(LQueuedJob* job) {
  if (!job) return false;
  job->queuedKey = job->MakeKey();
  if (!job->queuedKey) {  // nothing to compare: an ordinary push
    PushKeyed(job);
    return true;
  }
  const LJobKey& key = *job->queuedKey;
  for (int32_t i = 0; i < workerCount; ++i) {
    PrQThread* w = workers[i];
    if (PlatformIsEventSet(w->StopEvent()) || PlatformIsEventSet(w->cancelEvent)) continue;
    if (w->RunsJobEqualTo(key)) {
      delete job;
      return false;
    }
  }
  bool duplicate = false;
  bool needsDispatcher = false;
  PrQThread* idleWorker = nullptr;
  {
    LQueueLock hold(this);
    for (LQueuedJob* q = oldest; q && !duplicate; q = q->next) {
      duplicate = q->queuedKey && q->queuedKey->SameQueuedWork(key);
    }
    if (!duplicate) {
      bool beingCancelled = false;
      for (int32_t i = 0; i < workerCount; ++i) {
        PrQThread* w = workers[i];
        if (w->RunsJobEqualTo(key)) {
          // Make sure the old run ends; the new one waits its turn.
          w->CancelJob();
          beingCancelled = true;
        }
      }
      if (!beingCancelled && !oldest) idleWorker = ReadyIdleWorkerLocked();
      if (beingCancelled) {
        LinkNewestLocked(job);
      } else if (idleWorker) {
        HandOverLocked(idleWorker, job);
      } else {
        LinkOldestLocked(job);
      }
      needsDispatcher = !idleWorker && workersTakingJobs == 0;
    }
  }
  if (duplicate) {
    delete job;
    return false;
  }
  if (idleWorker) WakeWorker(idleWorker);
  if (needsDispatcher) SignalJobEvent();
  return true;
}

void LJobQueue::Run() {
  SetThreadActivityMark("KQQueue");
  LThreadMarkSave saved;
  PushThreadActivityMark(&saved, "pq");
  if (workerCount > 0) {
    int priority = PlatformGetCurrentThreadPriority();
    for (int32_t i = 0; i < workerCount; ++i) workers[i]->Start(priority);
    // Calls on this object name their class: a queue class that filters jobs
    // may be in its destructor (its part gone) while this loop still runs.
    while (!LThread::IsCancelled()) {
      if (LThread::WaitForHandle(jobEvent, kWaitInfinite) != LWaitResult::kSignalled) break;
      PrQThread* idleWorker = nullptr;
      bool handed = false;
      {
        LQueueLock hold(this);
        dispatcherWantsIdle = false;
        for (int32_t i = 0; i < workerCount && !idleWorker; ++i) {
          if (workers[i]->idle.load(std::memory_order_relaxed)) idleWorker = workers[i];
        }
        if (idleWorker) {
          handed = oldest != nullptr;
          if (handed) HandOverLocked(idleWorker, PopOldestLocked());
          if (!oldest) ResetJobEventLocked(true);
        } else {
          dispatcherWantsIdle = true;
        }
      }
      if (idleWorker) {
        if (handed) WakeWorker(idleWorker);
        if (!idleWorker->IsRunning()) idleWorker->Start(priority);
        continue;
      }
      // Every worker that falls idle while dispatcherWantsIdle is set signals
      // its idle event (TakeNextJob), so the wait needs no time-out.
      LHandleSet idleEvents;
      for (int32_t i = 0; i < workerCount; ++i) idleEvents.Add(workers[i]->idleEvent);
      if (LThread::WaitForHandles(&idleEvents, kWaitInfinite) == LWaitResult::kCancelled) break;
    }
    StopWorkers();
    for (int32_t i = 0; i < workerCount; ++i) workers[i]->StopAndWait(kWaitInfinite);
  }
  LQueuedJob* detached;
  {
    LQueueLock hold(this);
    detached = oldest;
    oldest = newest = nullptr;
    ResetJobEventLocked(true);
  }
  DeleteJobList(detached);
  PopThreadActivityMark(saved);
}
