/*
 * Runs exports and stabilisations through one job queue. QueueExport builds a job, enters it in
 * the list and pushes it; the worker then calls RunExportQueueJob, which gives an export a poster
 * made of the mailbox, window and notice code. After the push the caller may use only the id.
 */
#include "export/jobs/ExportQueue.h"

#include "base/containers/CheckedAlloc.h"
#include "base/threads/JobKeys.h"
#include "export/jobs/ExportList.h"
#include "export/jobs/NoticeMailbox.h"
#include "export/stabilise/StabilizeQueueJob.h"
#include "platform/Thread.h"

namespace {

LJobResult RunExportQueueJob(const LJobRun& run) {
  auto* queue = static_cast<LExportQueue*>(run.context);
  // Any job that is not a stabilisation is cast unchecked to LExportJob, so a further job type
  // needs its own test here.
  if (auto* stabilise = dynamic_cast<LStabilizeQueueJob*>(run.job)) return stabilise->Run(*run.sink);
  return static_cast<LExportJob*>(run.job)->Run(*run.sink, queue->Poster());
}

}  // namespace

LExportQueue::LExportQueue(LNoticeMailbox* mailbox)
    : mailbox(mailbox), queue(new LJobQueue(LJobKind::kExports, RunExportQueueJob, mailbox, this)) {}

LExportQueue::~LExportQueue() {
  // The queue must stop while mailbox and window still exist, because a running job reads both
  // through Poster.
  queue->CancelAll();
  queue.reset();
}

void LExportQueue::SetNoticeWindow(PlatformTarget target) {
  window.store(target, std::memory_order_release);
  queue->SetNotifyWindow(target);
}

bool LExportQueue::Start() { return queue->IsRunning() || queue->StartBelowNormal(); }

void LExportQueue::Push(LExportJob* job) { queue->Push(job); }

void LExportQueue::PushStabilize(LStabilizeQueueJob* job) { queue->Push(job); }

void LExportQueue::CancelAll() { queue->CancelAll(); }

bool LExportQueue::Cancel(uint64_t jobId) {
  const LJobIdKey key(jobId);
  return queue->CancelMatchingJob(key);
}

LExportPoster LExportQueue::Poster() const {
  LExportPoster poster;
  poster.mailbox = mailbox;
  // The value is copied, so a later SetNoticeWindow does not change a poster already handed out.
  poster.window = window.load(std::memory_order_acquire);
  poster.code = JobKindTraits(LJobKind::kExports).noticeCode;
  return poster;
}

uint64_t QueueExport(LExportQueue& queue, LExportList& list, const LExportJobInput& input, int64_t queueValue,
                     double callerValue) {
  auto* job = CheckedNew<LExportJob>(input, queueValue, callerValue);
  if (!job) return 0;
  uint64_t id = job->Id();
  // The list keeps its own copy: after the push the job belongs to the worker.
  list.Add(id, job->Data());
  queue.Start();
  queue.Push(job);
  return id;
}
