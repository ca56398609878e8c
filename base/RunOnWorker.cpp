#include "base/RunOnWorker.h"

#include <atomic>

#include "base/NotifyProxySink.h"
#include "base/QueuedNotify.h"
#include "base/Thread.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace {

constexpr uint32_t kStopPollMs = 10;

class LWorkRunner final : public LThread {
 public:
  LWorkRunner(LWorkFunction work, void* argument) : work(work), argument(argument) {}
  ~LWorkRunner() override {
    StopAndWait(kWaitInfinite);
    PlatformCloseHandle(done);
  }

  void Run() override {
    LNotifyProxySink sink(this, window);
    LJobResult r = LJobResult::kFailed;
    work(&r, &sink, argument);
    result.store(r, std::memory_order_relaxed);
    PlatformSetEvent(done);
  }

  LWorkFunction work;
  void* argument;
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
  {
    // Destroyed in reverse: the window goes before the worker is waited for.
    LWorkRunner worker(work, argument);
    LReportReplay replay(sink, &worker);
    worker.window = replay.Window();
    if (work && sink && worker.done && worker.Start(PlatformGetCurrentThreadPriority())) {
      LWaitResult waited = sink->WaitForHandleNoTimeout(worker.done);
      if (waited == LWaitResult::kCancelled) {
        worker.SignalStop();
        sink->SetText(u"Waiting for the process to stop", 0);
        while (worker.IsRunning()) {
          sink->IsCancelled();  // pumps the caller's messages
          PlatformSleep(kStopPollMs);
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
  if (result) *result = r;
}
