/*
 * Runs jobs on a fixed set of workers. A pushed job goes straight to an idle worker when nothing
 * is queued; otherwise it is linked into the list and jobEvent wakes the dispatcher in Run, which
 * hands it out later. TakeNextJob gives a worker its next job or marks it idle. The queue lock
 * guards the list, the idle flags and the handover, while each worker's current key has its own
 * keyLock, so running jobs can be matched without holding up the queue.
 */
#include "base/JobQueue.h"

#include <new>

#include "base/CheckedAlloc.h"
#include "base/CountedArray.h"
#include "base/JobKeys.h"
#include "base/ThreadArray.h"
#include "base/ThreadTable.h"
#include "base/WorkerCount.h"
#include "base/WorkerThread.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace {

// While every worker is busy the dispatcher looks again this often.
constexpr uint32_t kBusyPollMs = 200;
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
  SetLockOwner(queue->traits.lockNumber, PlatformCurrentThreadId());
}

LJobQueue::LQueueLock::~LQueueLock() {
  // Cleared before the unlock: afterwards the next holder may already have entered its own id,
  // which this would wipe out.
  SetLockOwner(queue->traits.lockNumber, 0);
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
      // A failed worker leaves no gap in the array; workerCount may end below size, or at 0.
      continue;
    }
    workers[workerCount++] = worker;
  }
}

LJobQueue::~LJobQueue() {
  // The dispatcher goes first because Run still uses the workers.
  StopAndWait(kWaitInfinite);
  // Every worker is signalled before the first one is waited for, so they wind down side by side.
  for (int32_t i = 0; i < workerCount; ++i) workers[i]->SignalStop();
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
  // Otherwise LinkNewestLocked would append to a job that has already left the list.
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

PrQThread* LJobQueue::ReadyIdleWorkerLocked() {
  for (int32_t i = 0; i < workerCount; ++i) {
    PrQThread* w = workers[i];
    // A worker that has ended or was told to stop might never pick the job up, so being idle is
    // not enough.
    if (w->idle.load(std::memory_order_relaxed) && w->IsRunning() && !PlatformIsEventSet(w->StopEvent())) return w;
  }
  return nullptr;
}

void LJobQueue::HandOverLocked(PrQThread* worker, LQueuedJob* job, bool signal) {
  worker->idle.store(false, std::memory_order_release);
  PlatformResetEvent(worker->idleEvent);
  // Before the key is visible: a cancel aimed at this job must not be undone.
  PlatformResetEvent(worker->cancelEvent);
  worker->lastResult.store(2, std::memory_order_release);
  worker->currentJob = job;
  LJobKey* previous;
  {
    std::lock_guard<std::mutex> hold(worker->keyLock);
    // Swapped under keyLock because CancelMatchingJob reads the key with only that lock held. The
    // old key is deleted after the swap, when no reader can reach it through the worker any more.
    previous = worker->currentKey;
    worker->currentKey = job->queuedKey;
  }
  job->queuedKey = nullptr;
  delete previous;
  // No signal is needed when the worker fetches the job itself in TakeNextJob.
  if (signal) PlatformSetEvent(worker->workEvent);
}

void LJobQueue::ResetJobEventLocked() {
  jobEventSet.store(false, std::memory_order_relaxed);
  PlatformResetEvent(jobEvent);
}

void LJobQueue::SignalJobEvent() {
  if (!jobEventSet.exchange(true, std::memory_order_acq_rel)) PlatformSetEvent(jobEvent);
}

bool LJobQueue::TakeNextJob(PrQThread* worker) {
  LQueueLock hold(this);
  // The qualified call runs LThread's own test and bypasses any override in PrQThread.
  if (oldest && !worker->LThread::IsCancelled()) {
    HandOverLocked(worker, PopOldestLocked(), false);
    if (!oldest) ResetJobEventLocked();
    return true;
  }
  // Happens under the same lock that found the list empty: a push comes either before, and its job
  // is taken above, or after, and it finds this worker idle.
  worker->idle.store(true, std::memory_order_release);
  PlatformSetEvent(worker->idleEvent);
  return false;
}

bool LJobQueue::QueueOrHandOver(LQueuedJob* job, bool* queued) {
  LQueueLock hold(this);
  // On false the job still belongs to the caller, which deletes it.
  if (!AcceptJob(job)) return false;
  // With jobs waiting, a direct handover would let the new one overtake them, so it must queue.
  PrQThread* idleWorker = oldest ? nullptr : ReadyIdleWorkerLocked();
  if (idleWorker) {
    HandOverLocked(idleWorker, job, true);
  } else {
    LinkNewestLocked(job);
    *queued = true;
  }
  return true;
}

void LJobQueue::Push(LQueuedJob* job) {
  if (!job) return;
  // Made before the job is visible to others, since the handover moves this key to the worker.
  job->queuedKey = job->MakeKey();
  bool queued = false;
  // Once accepted, the job may already be running on another thread, so it is not touched again.
  if (!QueueOrHandOver(job, &queued)) {
    delete job;
    return;
  }
  if (queued) SignalJobEvent();
}

void LJobQueue::PushList(LQueuedJob* head) {
  bool queued = false;
  while (head) {
    LQueuedJob* job = head;
    // The link is read before the push; afterwards a worker may own the job.
    head = job->next;
    job->next = nullptr;
    job->queuedKey = job->MakeKey();
    if (!QueueOrHandOver(job, &queued)) delete job;
  }
  if (queued) SignalJobEvent();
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
      if (workers[i]->IsRunning()) PlatformSetEvent(workers[i]->cancelEvent);
    }
  }
  // Deleted outside the lock, so that the jobs' destructors do not hold up pushes and workers.
  DeleteJobList(detached);
}

// True means a running job was told to cancel. A match that was still queued is removed and
// deleted, but the result is false.
bool LJobQueue::CancelMatchingJob(const LJobKey& key) {
  for (int32_t i = 0; i < workerCount; ++i) {
    PrQThread* w = workers[i];
    std::lock_guard<std::mutex> hold(w->keyLock);
    if (w->currentKey && w->currentKey->Equals(key)) {
      PlatformSetEvent(w->cancelEvent);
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
      // Removing the tail moves newest back: from A, B, C without C it becomes B, and from a
      // single job it becomes null.
      if (newest == removed) newest = removedPrevious;
      removed->next = nullptr;
    }
  }
  delete removed;
  return false;
}

// Looks at each worker once and waits at most a second for it, so an equal job may still be
// running on return.
void LJobQueue::WaitForMatchingJob(const LJobKey& key) {
  for (int32_t i = 0; i < workerCount; ++i) {
    PrQThread* w = workers[i];
    // Reset before looking: a job that ends after the look sets it again.
    PlatformResetEvent(w->finishedEvent);
    if (w->RunsJobEqualTo(key)) LThread::WaitForHandle(w->finishedEvent, kMatchingJobWaitMs);
  }
}

// Adds the job unless equal work is already running or queued. It takes ownership in either case;
// false means the job was null or was deleted as a duplicate.
bool LJobQueue::PushThumbnailJob(LQueuedJob* job) {
  if (!job) return false;
  job->queuedKey = job->MakeKey();
  if (!job->queuedKey) {
    Push(job);
    return true;
  }
  // Refers to a key owned by the job, so it must not be used after the job is handed over or
  // deleted.
  const LJobKey& key = *job->queuedKey;
  for (int32_t i = 0; i < workerCount; ++i) {
    PrQThread* w = workers[i];
    // A run that is being stopped or cancelled may never finish its work, so it does not make the
    // new job a duplicate.
    if (PlatformIsEventSet(w->StopEvent()) || PlatformIsEventSet(w->cancelEvent)) continue;
    if (w->RunsJobEqualTo(key)) {
      delete job;
      return false;
    }
  }
  bool duplicate = false;
  bool queued = false;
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
          PlatformSetEvent(w->cancelEvent);
          beingCancelled = true;
        }
      }
      PrQThread* idleWorker = oldest ? nullptr : ReadyIdleWorkerLocked();
      if (beingCancelled) {
        LinkNewestLocked(job);
        queued = true;
      } else if (idleWorker) {
        HandOverLocked(idleWorker, job, true);
      } else {
        // Goes to the front, so the latest request runs next: with A and B waiting, adding C gives
        // C, A, B.
        LinkOldestLocked(job);
        queued = true;
      }
    }
  }
  if (duplicate) {
    delete job;
    return false;
  }
  if (queued) SignalJobEvent();
  return true;
}

void LJobQueue::Run() {
  SetThreadActivityMark("KQQueue");
  LThreadMarkSave saved;
  PushThreadActivityMark(&saved, "pq");
  if (workerCount > 0) {
    int priority = PlatformGetCurrentThreadPriority();
    for (int32_t i = 0; i < workerCount; ++i) workers[i]->Start(priority);
    while (!IsCancelled()) {
      if (LThread::WaitForHandle(jobEvent, kWaitInfinite) != LWaitResult::kSignalled) break;
      PrQThread* idleWorker = nullptr;
      {
        LQueueLock hold(this);
        for (int32_t i = 0; i < workerCount && !idleWorker; ++i) {
          // Unlike ReadyIdleWorkerLocked, this also accepts a worker whose thread has ended; it
          // gets the job and is started again below.
          if (workers[i]->idle.load(std::memory_order_relaxed)) idleWorker = workers[i];
        }
        if (idleWorker) {
          if (oldest) HandOverLocked(idleWorker, PopOldestLocked(), true);
          // While jobs remain the event stays set, so the next pass gets through the wait at once
          // and hands out another.
          if (!oldest) ResetJobEventLocked();
        }
      }
      if (idleWorker) {
        if (!idleWorker->IsRunning()) idleWorker->Start(priority);
        continue;
      }
      LHandleSet idleEvents;
      for (int32_t i = 0; i < workerCount; ++i) idleEvents.Add(workers[i]->idleEvent);
      // jobEvent may still be set here, so without this wait the loop would spin until a worker
      // became idle.
      if (LThread::WaitForHandles(&idleEvents, kBusyPollMs) == LWaitResult::kCancelled) break;
    }
    for (int32_t i = 0; i < workerCount; ++i) workers[i]->SignalStop();
    for (int32_t i = 0; i < workerCount; ++i) workers[i]->StopAndWait(kWaitInfinite);
  }
  // Jobs that never reached a worker are dropped. With no workers at all, Run comes straight here.
  LQueuedJob* detached;
  {
    LQueueLock hold(this);
    detached = oldest;
    oldest = newest = nullptr;
    ResetJobEventLocked();
  }
  DeleteJobList(detached);
  PopThreadActivityMark(saved);
}
