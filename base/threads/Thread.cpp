#include "base/threads/Thread.h"

#include "base/threads/ThreadTable.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace {

// Stack kept in reserve so that a crash report can still be written after a
// stack overflow.
constexpr uint32_t kStackGuaranteeBytes = 0x8000;
// How long Start waits for a finished or abandoned thread before a new one.
constexpr uint32_t kRestartWaitMs = 1000;

// What every thread entry does first: its row in the crash-report table and
// its name for debuggers.
void NameThread(const char* name) {
  RegisterThreadName(name);
  if (*name) PlatformSetCurrentThreadName(name);
}

}  // namespace

LThread::LThread() { stopEvent = PlatformCreateEvent(true, false); }

LThread::~LThread() {
  if (handle) StopAndWait(kWaitInfinite);
  PlatformCloseHandle(stopEvent);
}

bool LThread::IsCancelled() {
  // Without a stop event (the system refused one) nothing can stop the work
  // from outside, so report a stop rather than let it run unstoppable.
  return PlatformWaitForHandle(stopEvent, 0) != kPlatformWaitTimeout;
}

LWaitResult LThread::WaitMs(uint32_t ms) {
  uint32_t r = PlatformWaitForHandle(stopEvent, ms);
  return r == kPlatformWaitTimeout ? LWaitResult::kSignalled : LWaitResult::kCancelled;
}

LWaitResult LThread::WaitForHandle(LWaitHandle waited, uint32_t ms) {
  PlatformHandle handles[2] = {stopEvent, waited.handle};
  uint32_t r = PlatformWaitForHandles(handles, 2, ms);
  if (r == kPlatformWaitObject0) return LWaitResult::kCancelled;
  if (r == kPlatformWaitObject0 + 1) return LWaitResult::kSignalled;
  return LWaitResult::kTimedOut;
}

LWaitResult LThread::WaitForHandles(LHandleSet* set, uint32_t ms) {
  // Slot [count] is the sink's; a set that claims all 64 slots leaves no
  // room for the stop event and is refused rather than overrun.
  if (!set || set->count > LHandleSet::kMaxCallerHandles) return LWaitResult::kTimedOut;
  uint32_t count = set->count;
  set->handles[count] = stopEvent;
  uint32_t r = PlatformWaitForHandles(set->handles, count + 1, ms);
  if (r == kPlatformWaitObject0 + count) return LWaitResult::kCancelled;
  if (r < kPlatformWaitObject0 + count) return LWaitResult::kSignalled;
  return LWaitResult::kTimedOut;
}

void LThread::SignalStop() { PlatformSetEvent(stopEvent); }

void LThread::CloseThreadHandle() {
  PlatformCloseHandle(handle);
  handle = nullptr;
}

uint32_t LThread::RecordedWait(uint32_t ms) {
  uint32_t waited = ThreadId();
  bool recorded = BeginThreadWait(waited);
  uint32_t r = PlatformWaitForHandle(handle, ms);
  if (recorded) EndThreadWait(waited);
  return r;
}

bool LThread::Start(int priority) {
  std::lock_guard<std::mutex> hold(startLock);
  if (handle && IsRunning()) return true;
  if (handle) {
    // A finished or abandoned thread. One still busy after the wait keeps
    // its handle and no second thread is started on the same object: two
    // threads would run Run on one object at once.
    if (PlatformWaitForHandle(handle, kRestartWaitMs) != kPlatformWaitObject0) return false;
    CloseThreadHandle();
  }
  if (!stopEvent) return false;
  PlatformResetEvent(stopEvent);
  running.store(true, std::memory_order_release);
  uint32_t id = 0;
  // Created suspended so that id and priority are in place before Run starts.
  PlatformHandle created = PlatformCreateThread(&LThread::ThreadProc, this, true, &id);
  if (!created) {
    running.store(false, std::memory_order_release);
    return false;
  }
  handle = created;
  threadId.store(id, std::memory_order_release);
  PlatformSetThreadPriority(handle, priority);
  PlatformResumeThread(handle);
  return true;
}

bool LThread::StartBelowNormal() { return Start(kThreadPriorityBelowNormal); }

void LThread::StopAndWait(uint32_t ms) {
  if (!handle) return;
  SignalStop();
  // A low-priority thread that is waited for finishes at the waiter's priority.
  PlatformSetThreadPriority(handle, PlatformGetCurrentThreadPriority());
  if (RecordedWait(ms) == kPlatformWaitObject0) {
    CloseThreadHandle();
  } else {
    running.store(false, std::memory_order_release);
  }
}

void LThread::Join() {
  if (handle) RecordedWait(kWaitInfinite);
}

LWaitResult LThread::WaitWithSink(LProgressSink& sink) {
  if (!handle) return LWaitResult::kSignalled;
  uint32_t waited = ThreadId();
  bool recorded = BeginThreadWait(waited);
  LWaitResult result = sink.WaitForHandleNoTimeout(LWaitHandle(handle));
  if (recorded) EndThreadWait(waited);
  return result;
}

bool LThread::WaitForExit(uint32_t ms) {
  return !handle || RecordedWait(ms) == kPlatformWaitObject0;
}

uint32_t LThread::ThreadProc(void* object) {
  auto* thread = static_cast<LThread*>(object);
  if (!thread) return 0;
  NameThread(thread->name);
  PlatformSetThreadStackGuarantee(kStackGuaranteeBytes);
  thread->Run();
  // The owner may reuse or delete the object once it sees the flag clear and
  // the thread ended: nothing below touches it.
  thread->running.store(false, std::memory_order_release);
  UnregisterThreadName();
  return 0;
}

bool LThread::StartDetached(LThreadList* list) {
  owner = list;
  running.store(true, std::memory_order_release);
  uint32_t id = 0;
  // Suspended, so that the handle is stored before the thread can end and
  // close it.
  PlatformHandle created = PlatformCreateThread(&LThread::PoolThreadProc, this, true, &id);
  if (!created) {
    running.store(false, std::memory_order_release);
    if (list) list->Remove(this);  // deletes this
    return false;
  }
  handle = created;
  threadId.store(id, std::memory_order_release);
  PlatformSetThreadPriority(created, kThreadPriorityNormal);
  PlatformResumeThread(created);  // from here the thread may delete this
  return true;
}

uint32_t LThread::PoolThreadProc(void* object) {
  auto* thread = static_cast<LThread*>(object);
  if (!thread) return 0;
  NameThread(thread->name);
  thread->Run();
  thread->running.store(false, std::memory_order_release);
  LThreadList* list = thread->owner;
  if (list && list->Unlink(thread)) {
    // Still ours: nobody else will wait for this thread or delete the object.
    thread->CloseThreadHandle();
    delete thread;
  }
  // Otherwise StopAll took it off and now waits for this thread to end.
  UnregisterThreadName();
  return 0;
}
