// The base class of every worker thread: one system thread with a stop event,
// registered by name in the crash-report thread table, and itself a progress
// sink whose cancel signal is the stop event. Also the message-pumping
// variant and the list that owns detached (self-deleting) threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/threads/ProgressSink.h"

class LThreadList;

class LThread : public LProgressSink {
 public:
  LThread();
  // Stops the thread without time-out when one exists. Derived destructors
  // first stop their own workers and close their own events.
  virtual ~LThread();
  LThread(const LThread&) = delete;
  LThread& operator=(const LThread&) = delete;

  // The sink: cancelled when the stop event is signalled; waits end on it;
  // display operations do nothing.
  bool IsCancelled() override;
  // 1 when the stop event is signalled within ms, 0 when the time runs out.
  LWaitResult WaitMs(uint32_t ms) override;
  // Stop event first: 1 stop, 0 the handle, 2 time-out.
  LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) override;
  // Puts the stop event at set->handles[set->count]: 1 stop, 0 a caller
  // handle, 2 time-out.
  LWaitResult WaitForHandles(LHandleSet* set, uint32_t ms) override;

  // The thread's body.
  virtual void Run() = 0;

  // Creates the thread at the priority unless it already runs (then nothing
  // changes). A finished or abandoned thread is waited for up to 1000 ms and
  // its handle closed first; false when it is still busy after that (no second
  // thread runs on one object) or when no thread could be created.
  bool Start(int priority);
  bool StartBelowNormal();
  // Signals the stop event, lends the caller's priority, waits up to ms for
  // the thread to end. On time-out the handle is kept (the thread is left
  // running unobserved and this object must outlive it); otherwise the object
  // is idle again. Returns at once when no thread exists.
  void StopAndWait(uint32_t ms = kWaitInfinite);
  // Waits for the thread to end without signalling or closing anything.
  void Join();
  // Waits without limit through the sink's wait, so the waiting thread keeps
  // its windows alive; recorded in the crash-report wait table meanwhile.
  // 0 the thread ended (or there is none), 1 the sink was cancelled.
  LWaitResult WaitWithSink(LProgressSink& sink);
  // True when the thread ended within ms (true too when there is none).
  bool WaitForExit(uint32_t ms);
  // For a thread already on the list: runs it detached at normal priority;
  // it removes and deletes itself when Run returns. When no thread can be
  // created the object is taken off the list and deleted; false then.
  bool StartDetached(LThreadList* list);

  // Thread entries (the argument is the LThread); they return 0.
  static uint32_t ThreadProc(void* object);
  static uint32_t PoolThreadProc(void* object);

  // Set by Start, cleared when Run returns and when a stop times out.
  bool IsRunning() const { return running.load(std::memory_order_acquire); }
  PlatformHandle Handle() const { return handle; }
  uint32_t ThreadId() const { return threadId.load(std::memory_order_acquire); }
  PlatformHandle StopEvent() const { return stopEvent; }
  void SignalStop();
  const char* Name() const { return name; }

 protected:
  // Derived classes name their threads; the text must outlive the object.
  void SetName(const char* threadName) { name = threadName ? threadName : ""; }

 private:
  friend class LThreadList;

  // Records in the crash-report wait table that this thread waits for ours,
  // waits, and removes the record.
  uint32_t RecordedWait(uint32_t ms);
  void CloseThreadHandle();

  PlatformHandle handle = nullptr;
  std::atomic<uint32_t> threadId{0};
  std::atomic<bool> running{false};
  PlatformHandle stopEvent = nullptr;
  std::mutex startLock;
  const char* name = "";
  // Detached threads: the next thread on the owning list, and that list.
  LThread* listNext = nullptr;
  LThreadList* owner = nullptr;
};

// A thread that owns windows: its cancel test and waits also dispatch the
// thread's own messages, so its windows stay responsive while it waits.
class LMessageThread : public LThread {
 public:
  // Dispatches pending messages until the queue is empty (false) or the
  // stop event is seen (true).
  bool IsCancelled() override;
  LWaitResult WaitMs(uint32_t ms) override;
  // Handle first: 0 handle, 2 time-out; on messages IsCancelled decides.
  LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) override;
  // Waits on at most 63 handles (the stop event at index count when it
  // fits): index count 1, lower 0, time-out 2; on messages IsCancelled decides.
  LWaitResult WaitForHandles(LHandleSet* set, uint32_t ms) override;
};

// Owns detached threads until they end or StopAll stops them. The lock is
// held only while linking and unlinking, never while waiting.
class LThreadList {
 public:
  LThreadList() = default;
  // Stops and deletes the threads still on the list.
  ~LThreadList();
  LThreadList(const LThreadList&) = delete;
  LThreadList& operator=(const LThreadList&) = delete;

  // Links a thread at the head; the list owns it from now on.
  void Add(LThread* thread);
  // Unlinks the thread and deletes it; a thread not on the list is left alone.
  void Remove(LThread* thread);
  // Takes every thread off, signals them all to stop, then waits for each
  // and deletes it; repeated until the list is empty. When it returns, every
  // thread that was on the list has ended and been deleted.
  void StopAll();
  bool IsEmpty();

 private:
  friend class LThread;
  // Unlinks without deleting; true when the thread was on the list.
  bool Unlink(LThread* thread);

  LThread* head = nullptr;
  std::mutex lock;
};
