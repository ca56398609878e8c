#include "base/threads/RunOnWorker.h"

#include <atomic>
#include <utility>

#include "base/threads/NotifyProxySink.h"
#include "base/threads/QueuedNotify.h"
#include "base/threads/Thread.h"
#include "platform/Event.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"

namespace {

class LWorkRunner final : public LThread {
 public:
  explicit LWorkRunner(LWorkerWork work) : work(std::move(work)) {}
  ~LWorkRunner() override {
    StopAndWait(kWaitInfinite);
    PlatformCloseHandle(done);
  }

  void Run() override {
    LNotifyProxySink sink(this, window);
    result.store(work(sink), std::memory_order_relaxed);
    PlatformSetEvent(done);
  }

  LWorkerWork work;
  PlatformTarget window = 0;
  PlatformHandle done = PlatformCreateEvent(true, false);
  std::atomic<LJobResult> result{LJobResult::kFailed};
};

// Replays the worker's reports on the caller's sink, on the caller's thread.
class LReportReplay final : public LQueuedNotifyDataHandler {
 public:
  LReportReplay(LProgressSink* sink, LThread* worker) : sink(sink), worker(worker) {}
  void OnNotify(uint32_t code, const void* data, uint64_t size) override {
    // After a cancel the waiting line stays: late reports are dropped.
    if (worker->IsCancelled()) return;
    ReplayProgressReport(sink, code, data, size);
  }

 private:
  LProgressSink* sink;
  LThread* worker;
};

}  // namespace

void RunOnWorkerThread(LJobResult* result, LProgressSink* sink, LWorkFunction work, void* argument) {
  LJobResult r = LJobResult::kFailed;
  if (work) {
    r = RunOnWorkerThread(sink, [work, argument](LProgressSink& workerSink) {
      LJobResult workResult = LJobResult::kFailed;
      work(&workResult, &workerSink, argument);
      return workResult;
    });
  }
  if (result) *result = r;
}

LJobResult RunOnWorkerThread(LProgressSink* sink, LWorkerWork work) {
  LJobResult r = LJobResult::kFailed;
  {
    // Destroyed in reverse: the window goes before the worker is waited for.
    LWorkRunner worker(std::move(work));
    LReportReplay replay(sink, &worker);
    worker.window = replay.Window();
    if (worker.work && sink && worker.done && worker.Start(PlatformGetCurrentThreadPriority())) {
      LWaitResult waited = sink->WaitForHandleNoTimeout(worker.done);
      if (waited == LWaitResult::kCancelled) {
        worker.SignalStop();
        sink->SetText(u"Waiting for the process to stop", 0);
        // The caller's messages are pumped (through its sink) as they come
        // until the work has returned.
        for (;;) {
          uint32_t woke = PlatformMsgWaitForHandles(&worker.done, 1, kPlatformInfinite);
          if (woke != kPlatformWaitObject0 + 1) break;
          sink->IsCancelled();
        }
        r = LJobResult::kCancelled;
      } else {
        // The reports the work posted before it returned (a last error
        // among them) still reach the caller.
        replay.DeliverPending();
        r = worker.result.load(std::memory_order_relaxed);
      }
    }
  }
  return r;
}
