#include "base/ConversionThread.h"

#include <atomic>
#include <new>

#include "base/CheckedAlloc.h"
#include "base/Thread.h"
#include "platform/Event.h"

namespace {

class LConversionThread final : public LThread {
 public:
  explicit LConversionThread(LConversionTask* task) : task(task) {}
  ~LConversionThread() override {
    StopAndWait(kWaitInfinite);
    delete task;
    PlatformCloseHandle(done);
    PlatformCloseHandle(release);
  }

  void Run() override {
    result.store(task->Run(this), std::memory_order_relaxed);
    PlatformSetEvent(done);
    // The caller reads the result before it lets the thread go; a stop (a
    // cancel, or the list's StopAll) lets it go too.
    WaitForHandle(release, kWaitInfinite);
  }

  LConversionTask* task;
  std::atomic<int32_t> result{2};
  PlatformHandle done = PlatformCreateEvent(true, false);
  PlatformHandle release = PlatformCreateEvent(true, false);
};

}  // namespace

int32_t RunDetachedConversion(LProgressSink* sink, LThreadList* list, LConversionTask* task) {
  if (!task) return 2;
  if (!sink || !list) {
    delete task;
    return 2;
  }
  auto* thread = new (std::nothrow) LConversionThread(task);
  if (!thread) {
    ReportAllocationFailure();
    delete task;
    return 2;
  }
  if (!thread->done || !thread->release) {
    delete thread;
    return 2;
  }
  list->Add(thread);
  if (!thread->StartDetached(list)) return 2;  // it took the thread off and deleted it
  if (sink->WaitForHandleNoTimeout(thread->done) == LWaitResult::kCancelled) {
    // Only the stop is signalled: from here the thread may end and delete
    // itself at any moment, so nothing else of it is touched.
    thread->SignalStop();
    return 1;
  }
  int32_t result = thread->result.load(std::memory_order_relaxed);
  PlatformSetEvent(thread->release);
  return result;
}
