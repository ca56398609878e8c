/*
 * Runs threads as detached pthreads, each sharing a reference-counted record with its handle.
 * Creation waits until the new thread has published its id; the thread then parks until it is
 * resumed, runs its procedure, stores the exit code and signals the eventfd behind the handle.
 * Priorities become nice values of the kernel thread, and the requested one is remembered in the
 * record, or in a thread-local for threads started elsewhere. The last part gives a thread an
 * alternate signal stack, which is taken down when the thread ends.
 */
#include "platform/Thread.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

#include "platform/Internal.h"

// Shared by the thread and its handle; freed when both are done with it.
struct LPlatformThreadRecord {
  // One reference for the running thread and one for the handle; each side drops its own through
  // ReleaseThreadRecord.
  std::atomic<int> refs{2};
  // Closed with the last reference, so the thread can still signal it after the handle's reference
  // is gone.
  int exitFd = -1;
  PlatformThreadProc proc = nullptr;
  void* argument = nullptr;
  std::atomic<uint32_t> tid{0};
  std::atomic<int> priority{kThreadPriorityNormal};
  std::atomic<uint32_t> exitCode{0};
  std::atomic<uint64_t> exitSync{0};  // the handle's sync counter
  // Guards the start hand-shake and the end of the thread: `finished` is set
  // under the lock, so a priority applied under the lock never reaches a
  // kernel thread id that has been reused.
  std::mutex lock;
  std::condition_variable changed;
  bool started = false;
  bool resumed = false;
  bool finished = false;
};

namespace {

// Null on threads that PlatformCreateThread did not start, such as the main thread; those keep
// their priority in t_foreignPriority.
thread_local LPlatformThreadRecord* t_self = nullptr;
thread_local int t_foreignPriority = kThreadPriorityNormal;

int ClampPriority(int priority) {
  if (priority < kThreadPriorityIdle) return kThreadPriorityIdle;
  if (priority > kThreadPriorityTimeCritical) return kThreadPriorityTimeCritical;
  return priority;
}

// Nice values for the priorities: idle 19 ... normal 0 ... time-critical -20.
int NiceFor(int priority) {
  if (priority <= kThreadPriorityIdle) return 19;
  if (priority >= kThreadPriorityTimeCritical) return -20;
  if (priority < kThreadPriorityLowest) return 10;
  if (priority > kThreadPriorityHighest) return -10;
  // Lowest to highest, -2 to 2, map to 10 to -10. Values between these and the two extremes were
  // caught above, so 7 gives -10 as well.
  return -5 * priority;
}

// On Linux, PRIO_PROCESS with a thread id changes that one thread, not the whole process.
void ApplyNice(uint32_t tid, int priority) {
  // Best effort: without privileges the kernel refuses to raise a priority.
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceFor(priority));
}

void* ThreadEntry(void* argument) {
  auto* record = static_cast<LPlatformThreadRecord*>(argument);
  t_self = record;
  {
    std::unique_lock<std::mutex> hold(record->lock);
    // The id is stored before started is set, so the creator wakes to a valid id.
    record->tid.store(static_cast<uint32_t>(gettid()), std::memory_order_release);
    record->started = true;
    record->changed.notify_all();
    // Waiting gives up the lock, which lets the creator see started and PlatformResumeThread set
    // resumed. The predicate also covers a resume that came before the wait.
    record->changed.wait(hold, [record] { return record->resumed; });
    // The kernel hands on the creator's nice value; start from our own.
    ApplyNice(record->tid.load(std::memory_order_relaxed),
              record->priority.load(std::memory_order_relaxed));
  }
  // Called without the lock, so other threads can query or change the priority while the procedure
  // runs.
  uint32_t code = record->proc(record->argument);
  // The thread's own resources go before the exit signal, so whoever waits for the end finds them
  // released.
  ReleaseThreadMessageQueue();
  ReleaseThreadStackGuarantee();
  {
    std::lock_guard<std::mutex> hold(record->lock);
    record->exitCode.store(code, std::memory_order_release);
    record->finished = true;
  }
  // Comes after finished is set, so a woken waiter can read the exit code at once. The thread's
  // own reference still keeps the record and its descriptor alive here.
  SignalWaitable(&record->exitSync, record->exitFd);
  t_self = nullptr;
  ReleaseThreadRecord(record);
  return nullptr;
}

// Null for a null handle and for waitables of another kind; the public functions turn that into
// false, 0 or the normal priority.
LPlatformThreadRecord* RecordOf(PlatformHandle thread) {
  if (!thread || thread->kind != LPlatformWaitable::Kind::kThread) return nullptr;
  return thread->thread;
}

}  // namespace

// The caller that takes the count from 1 to 0 frees the record; acquire-release ordering makes the
// other side's writes visible to it first.
void ReleaseThreadRecord(LPlatformThreadRecord* record) {
  if (!record || record->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (record->exitFd >= 0) close(record->exitFd);
  delete record;
}

PlatformHandle PlatformCreateThread(PlatformThreadProc proc, void* argument, bool suspended,
                                    uint32_t* threadId) {
  if (!proc) return nullptr;
  auto* record = new (std::nothrow) LPlatformThreadRecord;
  auto* handle = new (std::nothrow) LPlatformWaitable;
  int exitFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // If one of the three is missing the others are undone; deleting a null pointer does nothing.
  if (!record || !handle || exitFd < 0) {
    if (exitFd >= 0) close(exitFd);
    delete record;
    delete handle;
    return nullptr;
  }
  record->exitFd = exitFd;
  record->proc = proc;
  record->argument = argument;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Nobody joins these threads: their end is seen through the eventfd, and the system reclaims
  // them by itself.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t pthread;
  int error = pthread_create(&pthread, &attributes, ThreadEntry, record);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    close(exitFd);
    // The thread never ran, so its reference will not be dropped and the record is deleted
    // directly.
    delete record;
    delete handle;
    return nullptr;
  }
  {
    std::unique_lock<std::mutex> hold(record->lock);
    // Waits even for a suspended thread, so its id is valid on return and a priority can be set
    // before it is resumed.
    record->changed.wait(hold, [record] { return record->started; });
  }
  handle->kind = LPlatformWaitable::Kind::kThread;
  handle->fd = exitFd;
  handle->thread = record;
  handle->sync = &record->exitSync;
  if (threadId) *threadId = record->tid.load(std::memory_order_acquire);
  if (!suspended) PlatformResumeThread(handle);
  return handle;
}

bool PlatformResumeThread(PlatformHandle thread) {
  LPlatformThreadRecord* record = RecordOf(thread);
  if (!record) return false;
  std::lock_guard<std::mutex> hold(record->lock);
  // Resuming works once; there is no suspend count, and a thread that was created running also
  // gives false.
  if (record->resumed) return false;
  record->resumed = true;
  record->changed.notify_all();
  return true;
}

uint32_t PlatformGetThreadId(PlatformHandle thread) {
  LPlatformThreadRecord* record = RecordOf(thread);
  return record ? record->tid.load(std::memory_order_acquire) : 0;
}

bool PlatformGetExitCodeThread(PlatformHandle thread, uint32_t* exitCode) {
  LPlatformThreadRecord* record = RecordOf(thread);
  if (!record) return false;
  std::lock_guard<std::mutex> hold(record->lock);
  if (!record->finished) return false;
  if (exitCode) *exitCode = record->exitCode.load(std::memory_order_acquire);
  return true;
}

uint32_t PlatformCurrentThreadId() {
  thread_local uint32_t id = static_cast<uint32_t>(gettid());
  return id;
}

bool PlatformSetThreadPriority(PlatformHandle thread, int priority) {
  LPlatformThreadRecord* record = RecordOf(thread);
  if (!record) return false;
  priority = ClampPriority(priority);
  std::lock_guard<std::mutex> hold(record->lock);
  record->priority.store(priority, std::memory_order_relaxed);
  // After the end the priority is only remembered. Before the resume it is applied here and again
  // by ThreadEntry from the stored value.
  if (!record->finished) ApplyNice(record->tid.load(std::memory_order_acquire), priority);
  return true;
}

int PlatformGetThreadPriority(PlatformHandle thread) {
  LPlatformThreadRecord* record = RecordOf(thread);
  return record ? record->priority.load(std::memory_order_relaxed) : kThreadPriorityNormal;
}

bool PlatformSetCurrentThreadPriority(int priority) {
  priority = ClampPriority(priority);
  if (t_self) {
    std::lock_guard<std::mutex> hold(t_self->lock);
    t_self->priority.store(priority, std::memory_order_relaxed);
  } else {
    t_foreignPriority = priority;
  }
  ApplyNice(PlatformCurrentThreadId(), priority);
  return true;
}

int PlatformGetCurrentThreadPriority() {
  return t_self ? t_self->priority.load(std::memory_order_relaxed) : t_foreignPriority;
}

void PlatformSetCurrentThreadName(const char* name) {
  // The zeroed array and the copy of at most 15 bytes guarantee the NUL; pthread_setname_np
  // refuses longer names outright.
  char cut[16] = {};
  if (name) std::strncpy(cut, name, sizeof cut - 1);
  pthread_setname_np(pthread_self(), cut);
}

void PlatformSleep(uint32_t ms) {
  if (ms == kPlatformInfinite) {
    // pause returns after each handled signal, hence the loop.
    for (;;) pause();
  }
  timespec left = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep writes the time still left back into left, so a signal does not restart the full
  // wait. 1500 ms starts as 1 s and 500000000 ns.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void PlatformYield() { sched_yield(); }

namespace {

// The alternate signal stack this layer installed on the calling thread.
struct LAltStack {
  void* memory = nullptr;
  size_t size = 0;
  // Covers threads that do not end through ThreadEntry; after an explicit release the null memory
  // makes this do nothing.
  ~LAltStack() { Release(); }
  void Release() {
    if (!memory) return;
    stack_t off = {};
    off.ss_flags = SS_DISABLE;
    // Must come before the unmapping, or a signal could be delivered onto memory that is gone.
    sigaltstack(&off, nullptr);
    munmap(memory, size);
    memory = nullptr;
  }
};

thread_local LAltStack t_altStack;

}  // namespace

bool PlatformSetThreadStackGuarantee(uint32_t bytes) {
  stack_t current = {};
  if (sigaltstack(nullptr, &current) != 0) return false;
  if (!(current.ss_flags & SS_DISABLE)) {
    // One is installed already (ours, or a sanitizer's, which must stay).
    return current.ss_size >= bytes;
  }
  long minimum = sysconf(_SC_MINSIGSTKSZ);
  // The kernel's signal frame takes part of the stack, so its minimum is added on top to leave
  // bytes for the handler.
  size_t size = static_cast<size_t>(bytes) + static_cast<size_t>(minimum > 0 ? minimum : 4096);
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages: 67584 with pages of 4096 becomes 69632.
  size = (size + page - 1) / page * page;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  stack_t stack = {};
  stack.ss_sp = memory;
  stack.ss_size = size;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, size);
    return false;
  }
  t_altStack.memory = memory;
  t_altStack.size = size;
  return true;
}

void ReleaseThreadStackGuarantee() { t_altStack.Release(); }
