// LExportQueue: the main window's queue of background exports: one
// PrQThread worker runs each job in turn at below-normal priority; its
// notices are filed in the notice mailbox and their ids posted to the
// notice window with the export notice code.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/threads/JobQueue.h"
#include "export/jobs/ExportJob.h"

class LExportList;
class LStabilizeQueueJob;
class LNoticeMailbox;

class LExportQueue {
 public:
  explicit LExportQueue(LNoticeMailbox* mailbox);
  // Stops the workers (a running export is cancelled first) and deletes
  // the jobs still queued.
  ~LExportQueue();
  LExportQueue(const LExportQueue&) = delete;
  LExportQueue& operator=(const LExportQueue&) = delete;

  // Where the notices are posted (0: filed only).
  void SetNoticeWindow(PlatformTarget window);
  // Starts the workers unless they run.
  bool Start();
  // Takes the job.
  void Push(LExportJob* job);
  // Takes a stabilisation, run by the same worker in turn.
  void PushStabilize(LStabilizeQueueJob* job);
  // Cancels the running export and deletes the queued ones unrun.
  void CancelAll();
  // The export with that id: cancelled when a worker runs it (true);
  // otherwise the first of the pending list with that id (the newest) is
  // deleted unrun, and no other.
  bool Cancel(uint64_t jobId);

  LExportPoster Poster() const;
  LJobQueue& Jobs() { return *queue; }

 private:
  LNoticeMailbox* mailbox;
  std::atomic<PlatformTarget> window{0};
  std::unique_ptr<LJobQueue> queue;  // last: stopped before the rest goes
};

// What the main window's export command does once the user chose: the job
// is built, the queue started when it is not running, the job pushed and
// an entry added to the export list. Returns the job id (0 when the job
// could not be made).
uint64_t QueueExport(LExportQueue& queue, LExportList& list, const LExportJobInput& input, int64_t queueValue,
                     double callerValue);
