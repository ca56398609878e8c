#include "base/threads/WorkerThread.h"

#include "base/threads/JobKeys.h"
#include "base/threads/JobQueue.h"
#include "base/threads/QueuedNotify.h"
#include "base/threads/ThreadTable.h"
#include "base/threads/WorkerProject.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace {

// How many times an idle worker looks for a job before it sleeps.
constexpr int kLookBeforeSleeping = 64;

}  // namespace

PrQThread::PrQThread(LJobQueue* queue) : queue(queue) {
  SetName("PrQThread");
  idleEvent = PlatformCreateEvent(true, false);
  workEvent = PlatformCreateEvent(false, false);  // auto-reset: a wait takes the signal
  finishedEvent = PlatformCreateEvent(true, false);
  cancelEvent = PlatformCreateEvent(true, false);
  project = CreateWorkerProject();
}

PrQThread::~PrQThread() {
  StopAndWait(kWaitInfinite);  // the stop event also ends a wait for work
  PlatformCloseHandle(cancelEvent);
  DestroyWorkerProject(project);
  PlatformCloseHandle(workEvent);
  PlatformCloseHandle(idleEvent);
  PlatformCloseHandle(finishedEvent);
  delete currentKey;
  delete currentJob;
}

void PrQThread::Run() {
  SetThreadActivityMark("KQqthread");
  loopThreadId.store(PlatformCurrentThreadId(), std::memory_order_release);
  queue->SetTakesJobs(this, true);
  while (!IsCancelled()) {
    LThreadMarkSave saved;
    PushThreadActivityMark(&saved, "pqt");
    bool handed = WaitForJob();
    if (handed) {
      do {
        RunCurrentJob();
      } while (queue->TakeNextJob(this));
    }
    PopThreadActivityMark(saved);
    if (!handed) break;
  }
  queue->SetTakesJobs(this, false);
  loopThreadId.store(0, std::memory_order_release);
}

bool PrQThread::WaitForJob() {
  // Jobs often come close together: look for one a little while, giving the
  // processor away each time, before going to sleep.
  for (int i = 0; i < kLookBeforeSleeping; ++i) {
    if (!idle.load(std::memory_order_acquire)) return true;
    PlatformYield();
  }
  for (;;) {
    // Whoever hands a job over clears idle and then reads maySleep; we set
    // maySleep and then read idle: one of us sees the other, so a job is
    // never handed to a sleeper without a signal.
    maySleep.store(true, std::memory_order_seq_cst);
    if (!idle.load(std::memory_order_seq_cst)) {
      maySleep.store(false, std::memory_order_relaxed);
      return true;
    }
    LWaitResult waited = LThread::WaitForHandle(workEvent, kWaitInfinite);
    maySleep.store(false, std::memory_order_relaxed);
    if (waited != LWaitResult::kSignalled) return false;
    // Else a signal left over from a hand-over seen without sleeping: the
    // wait took it, so the next one sleeps.
    if (!idle.load(std::memory_order_acquire)) return true;
  }
}

void PrQThread::RunCurrentJob() {
  LQueuedJob* job = currentJob;
  if (!job) return;
  stage = kJobStageFinished;
  result = 0;
  stage = kJobStageRunning;
  StoreNotice(job->MakeStartNotice());
  PostRecord();
  LJobRun run = {&sink, job, queue->context, project};
  LJobResult r = queue->work ? queue->work(run) : LJobResult::kFailed;
  lastResult.store(r, std::memory_order_release);
  const bool finished = r != LJobResult::kCancelled;
  if (finished) {
    stage = kJobStageFinished;
    StoreNotice(job->MakeEndNotice());
    result = static_cast<int32_t>(r);
  }
  currentJob = nullptr;
  delete job;
  // Only hand-overs (while this worker is idle) write the key besides us.
  if (LJobKey* key = currentKey) {
    {
      std::lock_guard<std::mutex> hold(keyLock);
      currentKey = nullptr;
    }
    delete key;
  }
  // The job is gone before its finished notice goes out: an owner that
  // reacts to it by asking for the job finds it no longer running.
  if (finished) PostRecord();
  if (finishWatched.exchange(false, std::memory_order_acq_rel)) PlatformSetEvent(finishedEvent);
}

void PrQThread::StoreNotice(LJobNotice* notice) {
  noticeKey = 0;
  if (!notice) return;
  if (queue->owner) {
    noticeKey = queue->owner->StoreJobNotice(notice);
  } else {
    delete notice;
  }
}

void PrQThread::PostRecord() {
  PlatformTarget window = queue->notifyWindow.load(std::memory_order_acquire);
  if (!window) return;
  LJobNoticeRecord record;
  record.stage = stage;
  record.result = result;
  record.noticeKey = noticeKey;
  PostNotifyBlock(window, queue->traits.noticeCode, &record, sizeof record);
}

bool PrQThread::RunsJobEqualTo(const LJobKey& key) {
  std::lock_guard<std::mutex> hold(keyLock);
  return currentKey && currentKey->Equals(key);
}

void PrQThread::CancelJob() {
  cancelRaised.store(true, std::memory_order_release);
  PlatformSetEvent(cancelEvent);
}

bool PrQThread::LWorkerSink::IsCancelled() {
  return worker->LThread::IsCancelled() || PlatformIsEventSet(worker->cancelEvent);
}

LWaitResult PrQThread::LWorkerSink::WaitWithCancel(const PlatformHandle* callerHandles, uint32_t count,
                                                   uint32_t ms) {
  // Stop and job cancel first, so that a cancel wins over a signalled handle.
  PlatformHandle handles[kPlatformMaxWaitHandles];
  handles[0] = worker->StopEvent();
  handles[1] = worker->cancelEvent;
  for (uint32_t i = 0; i < count; ++i) handles[2 + i] = callerHandles[i];
  uint32_t r = PlatformWaitForHandles(handles, count + 2, ms);
  if (r == kPlatformWaitObject0 || r == kPlatformWaitObject0 + 1) return LWaitResult::kCancelled;
  if (r < kPlatformWaitObject0 + count + 2) return LWaitResult::kSignalled;
  return LWaitResult::kTimedOut;
}

LWaitResult PrQThread::LWorkerSink::WaitMs(uint32_t ms) {
  LWaitResult r = WaitWithCancel(nullptr, 0, ms);
  return r == LWaitResult::kCancelled ? LWaitResult::kCancelled : LWaitResult::kSignalled;
}

LWaitResult PrQThread::LWorkerSink::WaitForHandle(LWaitHandle handle, uint32_t ms) {
  return WaitWithCancel(&handle.handle, 1, ms);
}

LWaitResult PrQThread::LWorkerSink::WaitForHandles(LHandleSet* set, uint32_t ms) {
  if (!set || set->count > kPlatformMaxWaitHandles - 2) return LWaitResult::kTimedOut;
  return WaitWithCancel(set->handles, set->count, ms);
}

void PrQThread::LWorkerSink::ShowError(const char16_t* text) {
  size_t n = 0;
  for (; text && text[n] && n < 259; ++n) worker->errorText[n] = text[n];
  worker->errorText[n] = 0;
  worker->stage = kJobStageError;
  worker->PostRecord();
}
