#include "ui/window/JobWorkerThread.h"

#include "base/threads/NotifyProxySink.h"
#include "export/stabilise/StabilizeJob.h"
#include "platform/Event.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"

namespace {

// The notifier whose notifications are the worker's reports.
class LProgressForwarder final : public LQueuedNotifyDataHandler {
 public:
  LProgressForwarder(LProgressSink* sink, LThread* worker) : sink(sink), worker(worker) {}
  void OnNotify(uint32_t code, const void* data, uint64_t size) override {
    ForwardProgress(sink, worker, code, data, size);
  }

 private:
  LProgressSink* sink;
  LThread* worker;
};

}  // namespace

LJobWorkerThread::LJobWorkerThread(LWorkerJob job, void* argument, PlatformTarget notifier)
    : job(job), argument(argument), notifier(notifier), done(PlatformCreateEvent(true, false)) {}

LJobWorkerThread::~LJobWorkerThread() {
  StopAndWait(kWaitInfinite);
  if (done) PlatformCloseHandle(done);
}

void LJobWorkerThread::Run() {
  // Cancel and waits are this thread's stop event; reports are posted.
  LNotifyProxySink proxy(this, notifier);
  result.store(job ? job(proxy, argument) : 2, std::memory_order_release);
  PlatformSetEvent(done);
}

void ForwardProgress(LProgressSink* sink, LThread* worker, uint32_t code, const void* data, uint64_t size) {
  if (!sink || (worker && worker->IsCancelled())) return;
  ReplayProgressReport(sink, code, data, size);
}

int32_t RunJobOnWorker(LProgressSink* sink, LWorkerJob job, void* argument) {
  int32_t result = 2;
  if (!sink || !job) return result;
  // Destroyed in reverse: the notifier goes (its pending reports freed)
  // before the worker is joined.
  LJobWorkerThread worker(job, argument, 0);
  LProgressForwarder forwarder(sink, &worker);
  worker.notifier = forwarder.Window();
  if (!worker.done || !worker.Start(PlatformGetCurrentThreadPriority())) return result;
  if (sink->WaitForHandleNoTimeout(worker.done) == LWaitResult::kCancelled) {
    worker.SignalStop();
    sink->SetText(u"Waiting for the process to stop", 0);
    // The caller's window stays alive until the job has noticed.
    while (worker.IsRunning()) {
      if (PlatformMsgWaitForHandles(&worker.done, 1, 10) == kPlatformWaitObject0) break;
      sink->IsCancelled();
    }
    result = 1;
  } else {
    // What the job posted before it returned (a last error among them)
    // still reaches the caller.
    forwarder.DeliverPending();
    result = worker.result.load(std::memory_order_acquire);
  }
  return result;
}

int32_t RunStabilizeJobOnWorker(LProgressSink* sink, const LStabilizeJob& job) {
  return RunJobOnWorker(
      sink, [](LProgressSink& progress, void* argument) {
        return RunStabilizeJob(progress, *static_cast<const LStabilizeJob*>(argument));
      },
      const_cast<LStabilizeJob*>(&job));
}
