// Long jobs started from a dialog that run on a worker thread while the
// calling UI thread keeps its progress window alive and can cancel: the
// job's reports are posted back and put on the caller's sink there.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/threads/ProgressSink.h"
#include "base/threads/QueuedNotify.h"
#include "base/threads/Thread.h"

struct LStabilizeJob;

// The job: 0 success, 1 cancelled, 2 failed; it reports through the sink it
// is given (on the worker thread) and honours its cancel test.
using LWorkerJob = int32_t (*)(LProgressSink& progress, void* argument);

// A one-shot worker: runs the job with a proxy sink whose reports go to the
// notifier window and whose cancel test and waits are the thread's stop
// event, stores the job's result, then sets the done event.
class LJobWorkerThread final : public LThread {
 public:
  LJobWorkerThread(LWorkerJob job, void* argument, PlatformTarget notifier);
  ~LJobWorkerThread() override;
  void Run() override;

  LWorkerJob job;
  void* argument;
  PlatformTarget notifier;
  PlatformHandle done;
  std::atomic<int32_t> result{2};
};

// On the UI thread: puts one posted report (codes 0 error, 1 text, 2
// fraction, 3 indeterminate, 4 determinate) on the sink, unless the worker
// was told to stop already, so no late report overwrites the waiting line.
void ForwardProgress(LProgressSink* sink, LThread* worker, uint32_t code, const void* data, uint64_t size);

// Runs the job on a new worker at the calling thread's priority and waits
// through the sink: the job's result, or 1 when the user cancelled (the
// sink then shows "Waiting for the process to stop" until the job has
// returned), 2 when no worker could be started. Returns only after the
// worker thread has ended.
int32_t RunJobOnWorker(LProgressSink* sink, LWorkerJob job, void* argument);

// The preview panels' stabilisation pass, run that way.
int32_t RunStabilizeJobOnWorker(LProgressSink* sink, const LStabilizeJob& job);
