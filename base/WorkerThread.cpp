/*
 * Runs queued jobs one after another on a thread that sleeps on workEvent. Once woken, Run calls
 * RunCurrentJob and repeats it for as long as the queue's TakeNextJob returns true, then sleeps
 * again. Around each job, stage, result and noticeKey are filled in and posted as a record to the
 * queue's notifyWindow. The work function gets a sink whose waits end early on a thread stop or on
 * cancelEvent.
 */
#include "base/WorkerThread.h"

#include "base/JobKeys.h"
#include "base/JobQueue.h"
#include "base/QueuedNotify.h"
#include "base/ThreadTable.h"
#include "base/WorkerProject.h"
#include "platform/Event.h"
#include "platform/Thread.h"

PrQThread::PrQThread(LJobQueue* queue) : queue(queue) {
  SetName("PrQThread");
  idleEvent = PlatformCreateEvent(true, false);
  workEvent = PlatformCreateEvent(true, false);
  finishedEvent = PlatformCreateEvent(true, false);
  cancelEvent = PlatformCreateEvent(true, false);
  project = CreateWorkerProject();
}

PrQThread::~PrQThread() {
  if (IsRunning()) {
    SignalStop();
    // Ends the idle wait in Run; with no job set, RunCurrentJob returns at once.
    PlatformSetEvent(workEvent);
  }
  // The thread must be over before the events, project, key and job it uses are released.
  StopAndWait(kWaitInfinite);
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
  while (!IsCancelled()) {
    LThreadMarkSave saved;
    PushThreadActivityMark(&saved, "pqt");
    LWaitResult waited = LThread::WaitForHandle(workEvent, kWaitInfinite);
    if (waited == LWaitResult::kSignalled) {
      // Reset before the jobs run, so that a set arriving during the work wakes the next wait
      // instead of being lost.
      PlatformResetEvent(workEvent);
      do {
        RunCurrentJob();
      } while (queue->TakeNextJob(this));
    }
    PopThreadActivityMark(saved);
    if (waited != LWaitResult::kSignalled) break;
  }
  loopThreadId.store(0, std::memory_order_release);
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
  int32_t r = queue->work ? queue->work(run) : 2;
  lastResult.store(r, std::memory_order_release);
  // Result 1 skips the end notice and the finished record. A queue without a work function yields
  // 2, so its jobs still post both.
  if (r != 1) {
    stage = kJobStageFinished;
    StoreNotice(job->MakeEndNotice());
    result = r;
    PostRecord();
  }
  currentJob = nullptr;
  delete job;
  LJobKey* key;
  {
    // The key is detached under keyLock, so RunsJobEqualTo cannot be comparing with it when it is
    // deleted below.
    std::lock_guard<std::mutex> hold(keyLock);
    key = currentKey;
    currentKey = nullptr;
  }
  delete key;
  // Set last, when the job and its key are already gone.
  PlatformSetEvent(finishedEvent);
}

void PrQThread::StoreNotice(LJobNotice* notice) {
  // Cleared first, so a null notice or a queue without an owner posts key 0 and not the previous
  // notice's key.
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

bool PrQThread::LWorkerSink::IsCancelled() {
  // cancelEvent ends just the job; the thread's own stop ends the job and the loop.
  return worker->LThread::IsCancelled() || PlatformIsEventSet(worker->cancelEvent);
}

LWaitResult PrQThread::LWorkerSink::WaitWithCancel(const PlatformHandle* callerHandles, uint32_t count,
                                                   uint32_t ms) {
  // Stop and job cancel first, so that a cancel wins over a signalled handle.
  PlatformHandle handles[kPlatformMaxWaitHandles];
  // These two take slots, so at most kPlatformMaxWaitHandles - 2 caller handles fit;
  // WaitForHandles checks this beforehand.
  handles[0] = worker->StopEvent();
  handles[1] = worker->cancelEvent;
  for (uint32_t i = 0; i < count; ++i) handles[2 + i] = callerHandles[i];
  uint32_t r = PlatformWaitForHandles(handles, count + 2, ms);
  if (r == kPlatformWaitObject0 || r == kPlatformWaitObject0 + 1) return LWaitResult::kCancelled;
  // With one caller handle, offsets 0 and 1 were cancels, 2 is the caller's handle, and anything
  // from 3 up counts as timed out.
  if (r < kPlatformWaitObject0 + count + 2) return LWaitResult::kSignalled;
  return LWaitResult::kTimedOut;
}

LWaitResult PrQThread::LWorkerSink::WaitMs(uint32_t ms) {
  LWaitResult r = WaitWithCancel(nullptr, 0, ms);
  // Running out the time is the normal end of a plain delay, so it is reported as kSignalled.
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
  // The text is complete before the record goes out, because the record carries no text itself.
  // Null gives an empty text, and longer ones are cut to 259 units.
  worker->errorText[n] = 0;
  worker->stage = kJobStageError;
  worker->PostRecord();
}
