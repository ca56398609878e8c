/*
 * Keeps timers in a linked list on the message queue of their target and makes a message of a due
 * timer only when the queue is asked for one, so missed periods do not pile up. Functions ending
 * in Locked expect the caller to hold the queue's lock; setting and killing a timer retain the
 * queue, take the lock themselves and release the queue afterwards. Setting a timer also signals
 * the queue's descriptor to wake a waiting thread.
 */
#include "platform/Timer.h"

#include <new>

#include "platform/Clock.h"
#include "platform/Internal.h"
#include "platform/MessageQueueInternal.h"

namespace {

// Null selects the real tick count.
std::atomic<PlatformTimerClock> g_clock{nullptr};

// A null target matches all timers, and a message range of 0 to 0 means no filter.
bool TimerMatches(const LTimerNode& t, PlatformTarget target, uint32_t minMessage, uint32_t maxMessage) {
  if (target && t.target != target) return false;
  if (minMessage == 0 && maxMessage == 0) return true;
  return kMessageTimer >= minMessage && kMessageTimer <= maxMessage;
}

uint32_t ClampedDelay(uint64_t due, uint64_t now) {
  if (due <= now) return 0;
  uint64_t delay = due - now;
  // The cap keeps a very distant timer from being mistaken for "wait for ever".
  return delay >= kPlatformInfinite ? kPlatformInfinite - 1 : static_cast<uint32_t>(delay);
}

}  // namespace

uint64_t TimerNow() {
  PlatformTimerClock clock = g_clock.load(std::memory_order_acquire);
  return clock ? clock() : PlatformTickCount64();
}

void PlatformSetTimerClockForTesting(PlatformTimerClock clock) {
  g_clock.store(clock, std::memory_order_release);
}

bool TakeDueTimerLocked(LMessageQueue* q, PlatformTarget target, uint32_t minMessage,
                        uint32_t maxMessage, bool remove, uint64_t now, LPlatformMessage* message) {
  LTimerNode* earliest = nullptr;
  for (LTimerNode* t = q->timers; t; t = t->next) {
    if (t->due > now || !TimerMatches(*t, target, minMessage, maxMessage)) continue;
    // The longest overdue timer wins. On a tie the first in the list stays, which is the one added
    // last, since new nodes go to the front.
    if (!earliest || t->due < earliest->due) earliest = t;
  }
  if (!earliest) return false;
  if (message) {
    *message = {earliest->target, kMessageTimer, earliest->id,
                reinterpret_cast<int64_t>(earliest->proc)};
  }
  if (remove) {
    // Once per period: the next message is due a period after this one was,
    // or a period from now when periods were missed.
    uint64_t next = earliest->due + earliest->period;
    // With due 100 and period 50, taking it at 120 gives 150 and keeps the rhythm; taking it at
    // 230 gives 280.
    earliest->due = next > now ? next : now + earliest->period;
    earliest->announced = false;
  }
  return true;
}

// Gives the shortest wait, or kPlatformInfinite without a timer to wait for. With announce set, a
// due timer reports 0 once and is then passed over until it is taken or set again; otherwise a
// message left in place would keep waking the waiter.
uint32_t NextTimerWaitLocked(LMessageQueue* q, uint64_t now, bool announce) {
  uint32_t wait = kPlatformInfinite;
  for (LTimerNode* t = q->timers; t; t = t->next) {
    if (announce && t->announced) continue;
    uint32_t delay = ClampedDelay(t->due, now);
    if (delay == 0 && announce) t->announced = true;
    if (delay < wait) wait = delay;
  }
  return wait;
}

// Here a null target is compared like any other value and is no wildcard, unlike in TimerMatches.
PlatformTimerProc FindTimerProcLocked(LMessageQueue* q, PlatformTarget target, uint64_t id) {
  for (LTimerNode* t = q->timers; t; t = t->next) {
    if (t->target == target && t->id == id) return t->proc;
  }
  return nullptr;
}

void RemoveTimersLocked(LMessageQueue* q, PlatformTarget target) {
  // Walking the links instead of the nodes removes the head without a special case. After a
  // removal link stays put, as it already leads to the next node.
  for (LTimerNode** link = &q->timers; *link;) {
    LTimerNode* t = *link;
    if (target && t->target != target) {
      link = &t->next;
      continue;
    }
    *link = t->next;
    delete t;
  }
}

bool PlatformSetTimer(PlatformTarget target, uint64_t timerId, uint32_t periodMs, PlatformTimerProc proc) {
  LMessageQueue* q = RetainQueueOfTarget(target);
  if (!q) return false;
  if (periodMs < kTimerMinimumMs) periodMs = kTimerMinimumMs;
  bool set = false;
  {
    std::lock_guard<std::mutex> hold(q->lock);
    // The same target and id reuse the existing node, so setting a timer again restarts it with
    // the new period and procedure.
    LTimerNode* t = q->timers;
    while (t && !(t->target == target && t->id == timerId)) t = t->next;
    if (!t && !q->closed) {
      t = new (std::nothrow) LTimerNode;
      if (t) {
        t->target = target;
        t->id = timerId;
        t->next = q->timers;
        q->timers = t;
      }
    }
    if (t) {
      t->period = periodMs;
      t->proc = proc;
      t->due = TimerNow() + periodMs;
      t->announced = false;
      // A thread already waiting recomputes its wait with the new timer.
      SignalEventFd(q->fd);
      set = true;
    }
  }
  // The lock's scope has to end first, because the mutex lives in the queue whose reference is
  // dropped here.
  q->Release();
  return set;
}

bool PlatformKillTimer(PlatformTarget target, uint64_t timerId) {
  LMessageQueue* q = RetainQueueOfTarget(target);
  if (!q) return false;
  bool found = false;
  {
    std::lock_guard<std::mutex> hold(q->lock);
    for (LTimerNode** link = &q->timers; *link; link = &(*link)->next) {
      LTimerNode* t = *link;
      if (t->target == target && t->id == timerId) {
        *link = t->next;
        delete t;
        found = true;
        // Needed after the removal: *link may be null now, and the loop's step would read through
        // it.
        break;
      }
    }
  }
  q->Release();
  return found;
}
