// What the message queue and the timers share: the per-thread queue record
// with its messages and timers. Nothing outside platform/ includes this.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/MessageQueue.h"
#include "platform/Timer.h"

struct LMessageNode {
  LPlatformMessage message;
  PlatformMessageDropProc drop = nullptr;  // the target's, taken when posted
  LMessageNode* next = nullptr;
};

struct LTimerNode {
  PlatformTarget target = 0;
  uint64_t id = 0;
  uint32_t period = 0;
  uint64_t due = 0;  // on the timer clock
  PlatformTimerProc proc = nullptr;
  // Reported by a message-aware wait since it came due; such a timer does not
  // wake the next wait again (it is still delivered by the next peek).
  bool announced = false;
  LTimerNode* next = nullptr;
};

// One thread's queue. Targets and the owning thread hold references; a
// queue whose thread has ended is closed and takes no more messages.
struct LMessageQueue {
  std::atomic<int> refs{1};
  uint32_t threadId = 0;
  int fd = -1;  // eventfd: signalled by a post, reset by a peek or a wait
  std::mutex lock;
  LMessageNode* head = nullptr;
  LMessageNode* tail = nullptr;
  LTimerNode* timers = nullptr;
  bool closed = false;
  LMessageQueue* nextQueue = nullptr;  // on the registry's list
  // Under the registry's lock: how many loops or waits of the thread are
  // blocked right now (for virtual time).
  int waiting = 0;

  void Retain() { refs.fetch_add(1, std::memory_order_relaxed); }
  void Release();
};

// The queue of a live target, retained; null when the target is gone.
LMessageQueue* RetainQueueOfTarget(PlatformTarget target);

// The timer clock (the monotonic clock unless a test set another).
uint64_t TimerNow();

// The following run with the queue's lock held.
// Takes the earliest due timer that matches the filter as a timer message;
// with remove, the timer is due again one period later (missed periods are
// skipped).
bool TakeDueTimerLocked(LMessageQueue* q, PlatformTarget target, uint32_t minMessage,
                        uint32_t maxMessage, bool remove, uint64_t now, LPlatformMessage* message);
// Milliseconds until the earliest timer not yet announced comes due, 0 when
// one is due now (it is then marked announced), kPlatformInfinite for none.
uint32_t NextTimerWaitLocked(LMessageQueue* q, uint64_t now, bool announce);
// The procedure of the timer (target, id); null when there is none.
PlatformTimerProc FindTimerProcLocked(LMessageQueue* q, PlatformTarget target, uint64_t id);
// Removes the target's timers (every timer when target is 0).
void RemoveTimersLocked(LMessageQueue* q, PlatformTarget target);

// As PlatformPostMessage, with a drop procedure for this message in place of
// the target's.
bool PostMessageWithDrop(PlatformTarget target, uint32_t message, uint64_t wparam, int64_t lparam,
                         PlatformMessageDropProc drop);

// Messages made on demand (window painting): asked after the posted
// messages and before the timers, on the peeking thread, outside the locks.
using LSynthesizedMessageSource = bool (*)(LPlatformMessage* message, PlatformTarget target,
                                           uint32_t minMessage, uint32_t maxMessage);
void SetSynthesizedMessageSource(LSynthesizedMessageSource source);

// Called when a loop or a message-aware wait would block, with the wait's
// deadline on the timer clock (kNoDeadline for none). True when it changed
// something (ran a scripted step, moved the clock): the loop looks again.
// While one is installed, message-aware waits time out on the timer clock.
inline constexpr uint64_t kNoDeadline = ~uint64_t{0};
using LQueueIdleHook = bool (*)(uint64_t deadline);
void InstallQueueIdleCallback(LQueueIdleHook hook);
// True when no queue holds a message and every thread that has targets or
// timers is blocked in a loop or wait (the calling thread counts as one,
// being about to block). A thread without either cannot be woken by time.
bool EveryQueueIdle();
// The earliest due time of a timer not yet announced, over every queue;
// kNoDeadline for none.
uint64_t EarliestTimerDue();
// Wakes every queue (but the calling thread's when exceptCaller), so
// waiting threads look at the clock again.
void WakeAllQueues(bool exceptCaller = false);

// A display connection read by one thread (the display thread): its events
// become posted messages when that thread peeks, and what windows drew goes
// out to the display before that thread blocks. The connection's descriptor
// joins that thread's waits.
struct LDisplayPump {
  uint32_t threadId = 0;
  int fd = -1;
  // Reads the events waiting and posts what they mean.
  void (*pump)() = nullptr;
  // Presents and flushes; true when events were already read into the
  // library's own queue, so the thread must not block.
  bool (*beforeBlock)() = nullptr;
};
// Null removes it. The pump must stay alive while installed.
void InstallDisplayPump(const LDisplayPump* pump);
