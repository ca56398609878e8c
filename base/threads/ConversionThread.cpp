#include "base/threads/ConversionThread.h"

#include <atomic>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/threads/Thread.h"
#include "platform/Event.h"

namespace {

// What the caller and the detached thread share. Each holds a reference and
// the last to let go frees it, so neither signals an event the other may
// already have closed.
struct LConversionHandoff {
  std::atomic<int32_t> refs{2};
  std::atomic<LJobResult> result{LJobResult::kFailed};
  PlatformHandle done = PlatformCreateEvent(true, false);
  PlatformHandle release = PlatformCreateEvent(true, false);

  ~LConversionHandoff() {
    PlatformCloseHandle(done);
    PlatformCloseHandle(release);
  }
  void Release() {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
};

class LConversionThread final : public LThread {
 public:
  LConversionThread(LConversionTask* task, LConversionHandoff* handoff) : task(task), handoff(handoff) {}
  ~LConversionThread() override {
    StopAndWait(kWaitInfinite);
    delete task;
    if (handoff) handoff->Release();
  }

  void Run() override {
    handoff->result.store(task->Run(this), std::memory_order_relaxed);
    PlatformSetEvent(handoff->done);
    // The caller reads the result, and after a cancel signals the stop
    // event, before it lets the thread go: only then may the thread end and
    // delete itself (with its stop event).
    PlatformWaitForHandle(handoff->release, kPlatformInfinite);
  }

  LConversionTask* task;
  LConversionHandoff* handoff;
};

}  // namespace

LJobResult RunDetachedConversion(LProgressSink* sink, LThreadList* list, LConversionTask* task) {
  if (!task) return LJobResult::kFailed;
  if (!sink || !list) {
    delete task;
    return LJobResult::kFailed;
  }
  auto* handoff = new (std::nothrow) LConversionHandoff;
  auto* thread = handoff ? new (std::nothrow) LConversionThread(task, handoff) : nullptr;
  if (!thread) {
    ReportAllocationFailure();
    delete handoff;
    delete task;
    return LJobResult::kFailed;
  }
  if (!handoff->done || !handoff->release) {
    thread->handoff = nullptr;
    delete thread;
    delete handoff;
    return LJobResult::kFailed;
  }
  list->Add(thread);
  if (!thread->StartDetached(list)) {  // it took the thread off and deleted it
    handoff->Release();
    return LJobResult::kFailed;
  }
  LJobResult result;
  if (sink->WaitForHandleNoTimeout(handoff->done) == LWaitResult::kCancelled) {
    thread->SignalStop();
    result = LJobResult::kCancelled;
  } else {
    result = handoff->result.load(std::memory_order_relaxed);
  }
  PlatformSetEvent(handoff->release);  // from here the thread may be gone
  handoff->Release();
  return result;
}
