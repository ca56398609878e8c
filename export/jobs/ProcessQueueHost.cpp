/*
 * Owns up to three job queues and drives them as a group, skipping empty slots. Jobs read a
 * separate copy of the project, swapped in under a lock, so edits to the live one don't reach
 * them. Stopping signals every queue before waiting on any, and shutdown empties the mailbox only
 * after those waits.
 */
#include "export/jobs/ProcessQueueHost.h"

#include "base/containers/CheckedAlloc.h"
#include "base/threads/JobQueue.h"
#include "base/threads/ProgressSink.h"
#include "project/Project.h"

LProcessQueueHost::LProcessQueueHost() = default;

LProcessQueueHost::~LProcessQueueHost() { Shutdown(); }

void LProcessQueueHost::SetQueue(int32_t index, std::unique_ptr<LJobQueue> queue) {
  if (index >= 0 && index < kQueueCount) queues[index] = std::move(queue);
}

LJobQueue* LProcessQueueHost::Queue(int32_t index) const {
  return index >= 0 && index < kQueueCount ? queues[index].get() : nullptr;
}

void LProcessQueueHost::SetQueueProjectCopy(const LProject& project) {
  LProjectCopy copy(CheckedNew<LProject>());
  if (!copy) return;
  // The deep copy is made before the lock is taken, so readers are held up only for the pointer
  // swap.
  copy->CopyFrom(project, true);
  {
    std::lock_guard<std::mutex> hold(projectLock);
    copy.swap(projectCopy);
  }
  // The old copy goes outside the lock.
}

void LProcessQueueHost::StartQueues(PlatformTarget notifyTarget) {
  for (auto& queue : queues) {
    // A running queue is passed over and keeps its old notify target.
    if (!queue || queue->IsRunning()) continue;
    queue->SetNotifyWindow(notifyTarget);
    queue->StartBelowNormal();
  }
}

void LProcessQueueHost::StopQueues() {
  for (int32_t i : {2, 0, 1})
    if (queues[i]) queues[i]->SignalStop();
  // The waits have no timeout, so a job that ignores the stop signal blocks here.
  for (int32_t i : {0, 1, 2})
    if (queues[i]) queues[i]->StopAndWait(kWaitInfinite);
}

void LProcessQueueHost::Shutdown() {
  StopQueues();
  mailbox.DestroyAll();
}

int32_t LProcessQueueHost::RunQueueControl(LProgressSink& progress, const LQueueControl& options) {
  if (progress.IsCancelled()) return 1;
  if (options.cancel) {
    progress.SetText(u"Cancelling queued processes", 0);
    for (auto& queue : queues)
      if (queue) queue->CancelAll();
  }
  if (options.stop) {
    progress.SetText(u"Stopping queue process threads", 0);
    progress.SetProgress(options.restart ? 1.0 / 3.0 : 0.5);
    StopQueues();
    if (options.restart) {
      progress.SetText(u"Restarting queue process threads", 0);
      progress.SetProgress(2.0 / 3.0);
      StartQueues(options.notifyTarget);
    }
  }
  return 0;
}
