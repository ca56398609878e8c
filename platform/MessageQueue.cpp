/*
 * Gives each thread a queue of posted messages and finds it again by thread id or by target id. A
 * post looks up the queue in the shared registry, takes a reference, releases the registry lock
 * and only then links the message in and signals the queue's eventfd. The owning thread peeks in a
 * fixed order (posted messages, synthesized ones, timers), blocks when there is nothing, and
 * dispatches to the target's procedure with no lock held. Where both locks are needed, the
 * registry's is taken before the queue's. References keep a queue alive for targets and posters
 * after its thread has let it go.
 */
#include "platform/MessageQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>

#include "platform/Clock.h"
#include "platform/Internal.h"
#include "platform/MessageQueueInternal.h"
#include "platform/Thread.h"

namespace {

// Hands discarded messages to their drop procedures (outside any lock).
void DropMessages(LMessageNode* node) {
  while (node) {
    LMessageNode* next = node->next;
    if (node->drop) node->drop(node->message);
    delete node;
    node = next;
  }
}

// Detaches every message of the queue; the caller holds its lock.
LMessageNode* DetachAllLocked(LMessageQueue* q) {
  LMessageNode* all = q->head;
  q->head = q->tail = nullptr;
  return all;
}

// On false the drop procedure has not run, so whatever the message carries still belongs to the
// caller.
bool PostToQueue(LMessageQueue* q, const LPlatformMessage& message, PlatformMessageDropProc drop) {
  auto* node = new (std::nothrow) LMessageNode;
  if (!node) return false;
  node->message = message;
  node->drop = drop;
  std::lock_guard<std::mutex> hold(q->lock);
  // A poster may hold a reference taken before the owning thread gave the queue up; the flag turns
  // its message away, since nobody would read it.
  if (q->closed) {
    delete node;
    return false;
  }
  if (q->tail) {
    q->tail->next = node;
  } else {
    q->head = node;
  }
  q->tail = node;
  // Signalled under the lock, so that a peek, which drains the descriptor under the same lock,
  // either sees this node or leaves the descriptor readable.
  SignalEventFd(q->fd);
  return true;
}

struct LTargetRecord {
  PlatformTarget id = 0;
  PlatformTargetProc proc = nullptr;
  void* context = nullptr;
  // Used for a message posted without a drop procedure of its own.
  PlatformMessageDropProc drop = nullptr;
  // The reference keeps this pointer valid after the owning thread has ended; posts then fail
  // because the queue is closed.
  LMessageQueue* queue = nullptr;  // referenced
  LTargetRecord* next = nullptr;
};

// The registry of live queues (by thread) and targets, under one lock. Both
// lists are short (one queue per thread that uses messages, a few targets
// each), so look-ups are linear.
struct LRegistry {
  std::mutex lock;
  LMessageQueue* queues = nullptr;
  LTargetRecord* targets = nullptr;
  // Ids count up from 1 and are not reused, so an old id finds no record and 0 stays free to mean
  // no target.
  PlatformTarget lastTarget = 0;
};

// These hooks are null until installed. The release stores pair with acquire loads, so a thread
// that sees a pointer also sees what was written before it was installed.
std::atomic<LSynthesizedMessageSource> g_source{nullptr};
std::atomic<LQueueIdleHook> g_idleHook{nullptr};
std::atomic<const LDisplayPump*> g_displayPump{nullptr};
thread_local bool t_pumping = false;

// The display pump when the calling thread is the display thread.
const LDisplayPump* OwnDisplayPump() {
  const LDisplayPump* pump = g_displayPump.load(std::memory_order_acquire);
  return pump && pump->threadId == PlatformCurrentThreadId() ? pump : nullptr;
}

// Turns waiting display events into messages; a window procedure called
// while they are turned (hit tests) does not start another round.
void PumpDisplay() {
  const LDisplayPump* pump = OwnDisplayPump();
  if (!pump || t_pumping) return;
  t_pumping = true;
  pump->pump();
  t_pumping = false;
}

// Before the display thread blocks: true when it must look again instead.
bool DisplayWantsAnotherLook() {
  const LDisplayPump* pump = OwnDisplayPump();
  // While a pump is running the answer is false, so a wait nested inside it goes on to block
  // instead of looping.
  if (!pump || t_pumping) return false;
  t_pumping = true;
  bool again = pump->beforeBlock();
  t_pumping = false;
  return again;
}

int DisplayFd() {
  const LDisplayPump* pump = OwnDisplayPump();
  return pump ? pump->fd : -1;
}


LRegistry& Registry() {
  static LRegistry* registry = new LRegistry;  // outlives every thread's clean-up
  return *registry;
}
// Counts the calling thread as blocked while it lives.
class LWaitingMark {
 public:
  // The count is guarded by the registry's lock, not the queue's, because EveryQueueIdle compares
  // all queues under that one lock.
  explicit LWaitingMark(LMessageQueue* q) : queue_(q) {
    std::lock_guard<std::mutex> hold(Registry().lock);
    ++queue_->waiting;
  }
  ~LWaitingMark() {
    std::lock_guard<std::mutex> hold(Registry().lock);
    --queue_->waiting;
  }
  LWaitingMark(const LWaitingMark&) = delete;
  LWaitingMark& operator=(const LWaitingMark&) = delete;

 private:
  LMessageQueue* queue_;
};

// The calling thread's queue, made on first use.
struct LQueueHolder {
  LMessageQueue* queue = nullptr;
  // Runs at thread end; after an explicit ReleaseThreadMessageQueue the pointer is null and this
  // does nothing.
  ~LQueueHolder() { Release(); }
  void Release();
};

thread_local LQueueHolder t_queue;

// Unlinks the queue first, so thread posts stop finding it, then closes and empties it, and gives
// up the thread's reference last. Target records may still hold theirs.
void LQueueHolder::Release() {
  LMessageQueue* q = queue;
  if (!q) return;
  // Cleared before anything else, so a drop procedure run below cannot reach the closing queue
  // through CurrentQueue.
  queue = nullptr;
  {
    LRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (LMessageQueue** link = &registry.queues; *link; link = &(*link)->nextQueue) {
      if (*link == q) {
        *link = q->nextQueue;
        break;
      }
    }
  }
  LMessageNode* dropped;
  {
    std::lock_guard<std::mutex> hold(q->lock);
    // Set in the same hold that detaches the messages: no post can slip in after the list has been
    // emptied.
    q->closed = true;
    dropped = DetachAllLocked(q);
    RemoveTimersLocked(q, 0);
  }
  DropMessages(dropped);
  q->Release();
}

LMessageQueue* CurrentQueue() {
  if (t_queue.queue) return t_queue.queue;
  auto* q = new (std::nothrow) LMessageQueue;
  if (!q) return nullptr;
  // Non-blocking, so reading a counter that is already zero returns at once instead of hanging the
  // thread.
  q->fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (q->fd < 0) {
    delete q;
    return nullptr;
  }
  // Filled in before the queue is linked, because from then on other threads can find it.
  q->threadId = PlatformCurrentThreadId();
  LRegistry& registry = Registry();
  {
    std::lock_guard<std::mutex> hold(registry.lock);
    q->nextQueue = registry.queues;
    registry.queues = q;
  }
  t_queue.queue = q;
  return q;
}

// With the range 0x0400 to 0x04FF, message 0x0401 passes and 0x0500 does not, while a quit
// (0x0012) passes the first test whatever the target or range.
bool Matches(const LPlatformMessage& m, PlatformTarget target, uint32_t minMessage,
             uint32_t maxMessage) {
  if (m.message == kMessageQuit) return true;
  if (target && m.target != target) return false;
  if (minMessage == 0 && maxMessage == 0) return true;
  return m.message >= minMessage && m.message <= maxMessage;
}

// The record may be used only while the registry's lock is held; callers copy out what they need,
// as another thread may unlink and delete it afterwards.
LTargetRecord* FindTargetLocked(LRegistry& registry, PlatformTarget target) {
  for (LTargetRecord* r = registry.targets; r; r = r->next) {
    if (r->id == target) return r;
  }
  return nullptr;
}

}  // namespace

void LMessageQueue::Release() {
  // fetch_sub gives the count before the subtraction, so 1 means this was the last reference.
  if (refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // Nobody else can reach the queue now: no lock needed.
  DropMessages(DetachAllLocked(this));
  RemoveTimersLocked(this, 0);
  if (fd >= 0) close(fd);
  delete this;
}

LMessageQueue* RetainQueueOfTarget(PlatformTarget target) {
  LRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  LTargetRecord* r = FindTargetLocked(registry, target);
  if (!r) return nullptr;
  // Retained under the registry's lock: a record is unlinked under that lock before its reference
  // is given up, so the queue is still alive here. The caller must Release it.
  r->queue->Retain();
  return r->queue;
}

void ReleaseThreadMessageQueue() { t_queue.Release(); }

PlatformTarget PlatformCreateTarget(PlatformTargetProc proc, void* context, PlatformMessageDropProc drop) {
  LMessageQueue* q = CurrentQueue();
  if (!q || !proc) return 0;
  auto* record = new (std::nothrow) LTargetRecord;
  if (!record) return 0;
  record->proc = proc;
  record->context = context;
  record->drop = drop;
  record->queue = q;
  // The record's own reference, given up in PlatformDestroyTarget.
  q->Retain();
  LRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  record->id = ++registry.lastTarget;
  record->next = registry.targets;
  registry.targets = record;
  return record->id;
}

void PlatformDestroyTarget(PlatformTarget target) {
  if (!target) return;
  LTargetRecord* found = nullptr;
  {
    LRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (LTargetRecord** link = &registry.targets; *link; link = &(*link)->next) {
      if ((*link)->id == target) {
        found = *link;
        *link = found->next;
        break;
      }
    }
  }
  if (!found) return;
  LMessageQueue* q = found->queue;
  LMessageNode* dropped = nullptr;
  // Points at the link to fill next, so removed messages keep their order and are dropped in the
  // order they were posted.
  LMessageNode** droppedTail = &dropped;
  {
    std::lock_guard<std::mutex> hold(q->lock);
    LMessageNode* previous = nullptr;
    // With A1, B, A2 queued and A destroyed, the dropped list becomes A1, A2, and both head and
    // tail end at B.
    for (LMessageNode* node = q->head; node;) {
      LMessageNode* next = node->next;
      if (node->message.target == target) {
        (previous ? previous->next : q->head) = next;
        if (q->tail == node) q->tail = previous;
        // Cut off because the next node may belong to another target and stay queued; DropMessages
        // would otherwise run on into it and delete it.
        node->next = nullptr;
        *droppedTail = node;
        droppedTail = &node->next;
      } else {
        previous = node;
      }
      node = next;
    }
    RemoveTimersLocked(q, target);
  }
  DropMessages(dropped);
  q->Release();
  delete found;
}

void* PlatformTargetContext(PlatformTarget target) {
  LRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  LTargetRecord* r = FindTargetLocked(registry, target);
  return r ? r->context : nullptr;
}

bool PlatformPostMessage(PlatformTarget target, uint32_t message, uint64_t wparam, int64_t lparam) {
  return PostMessageWithDrop(target, message, wparam, lparam, nullptr);
}

bool PostMessageWithDrop(PlatformTarget target, uint32_t message, uint64_t wparam, int64_t lparam,
                         PlatformMessageDropProc ownDrop) {
  if (!target) return false;
  LMessageQueue* q = nullptr;
  PlatformMessageDropProc drop = nullptr;
  {
    LRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    if (LTargetRecord* r = FindTargetLocked(registry, target)) {
      q = r->queue;
      q->Retain();
      // A drop procedure given with the message replaces the target's for this message only.
      drop = ownDrop ? ownDrop : r->drop;
    }
  }
  if (!q) return false;
  bool posted = PostToQueue(q, {target, message, wparam, lparam}, drop);
  q->Release();
  return posted;
}

bool PlatformPostThreadMessage(uint32_t threadId, uint32_t message, uint64_t wparam, int64_t lparam) {
  LMessageQueue* q = nullptr;
  {
    LRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (LMessageQueue* r = registry.queues; r; r = r->nextQueue) {
      if (r->threadId == threadId) {
        q = r;
        q->Retain();
        break;
      }
    }
  }
  if (!q) return false;
  // Thread messages have no drop procedure; one discarded unread is simply deleted.
  bool posted = PostToQueue(q, {0, message, wparam, lparam}, nullptr);
  q->Release();
  return posted;
}

void PlatformPostQuitMessage(int32_t exitCode) {
  if (LMessageQueue* q = CurrentQueue()) {
    // The code is sign-extended: -1 becomes 0xFFFFFFFFFFFFFFFF in wparam, and casting back to
    // int32_t gives -1 again.
    PostToQueue(q, {0, kMessageQuit, static_cast<uint64_t>(static_cast<int64_t>(exitCode)), 0}, nullptr);
  }
}

bool PlatformPeekMessage(LPlatformMessage* message, PlatformTarget target, uint32_t minMessage,
                         uint32_t maxMessage, bool remove) {
  LMessageQueue* q = CurrentQueue();
  if (!q) return false;
  // Done before the queue is searched, so messages made from waiting display events can be found
  // by this same look.
  PumpDisplay();
  {
    std::lock_guard<std::mutex> hold(q->lock);
    // Whatever is queued now counts as seen: the descriptor waits for new posts.
    DrainEventFd(q->fd);
    LMessageNode* previous = nullptr;
    for (LMessageNode* node = q->head; node; previous = node, node = node->next) {
      if (!Matches(node->message, target, minMessage, maxMessage)) continue;
      if (message) *message = node->message;
      if (remove) {
        (previous ? previous->next : q->head) = node->next;
        if (q->tail == node) q->tail = previous;
        // The drop procedure is not called: whoever takes the message now owns what it carries.
        delete node;
      }
      return true;
    }
  }
  // Painting comes when nothing is posted, and before the timers.
  if (LSynthesizedMessageSource source = g_source.load(std::memory_order_acquire)) {
    // The source runs with the queue unlocked, so it may post to this queue. It is not told
    // whether the message is to be removed.
    LPlatformMessage made;
    if (source(&made, target, minMessage, maxMessage)) {
      if (message) *message = made;
      return true;
    }
  }
  // Timers come after posted messages, as the system's timers did.
  std::lock_guard<std::mutex> hold(q->lock);
  return TakeDueTimerLocked(q, target, minMessage, maxMessage, remove, TimerNow(), message);
}

bool PlatformGetMessage(LPlatformMessage* message) {
  LPlatformMessage taken;
  for (;;) {
    if (PlatformPeekMessage(&taken, 0, 0, 0, true)) break;
    LMessageQueue* q = CurrentQueue();
    if (!q) return false;
    uint32_t untilTimer;
    {
      std::lock_guard<std::mutex> hold(q->lock);
      untilTimer = NextTimerWaitLocked(q, TimerNow(), false);
    }
    if (DisplayWantsAnotherLook()) continue;
    // Lives to the end of this round, so the thread counts as blocked during the hook and the wait
    // but not during the next peek.
    LWaitingMark blocked(q);
    if (LQueueIdleHook hook = g_idleHook.load(std::memory_order_acquire)) {
      if (hook(kNoDeadline)) continue;
    }
    // The result is ignored, since the loop peeks again whatever woke it. A post made after the
    // last peek has left the descriptor readable, so the wait does not sleep through it.
    PlatformWaitForHandlesAndFds(nullptr, 0, q->fd, DisplayFd(), untilTimer);
  }
  if (message) *message = taken;
  // The message is filled in for a quit too, so the caller can read the exit code from wparam.
  return taken.message != kMessageQuit;
}

int64_t PlatformDispatchMessage(const LPlatformMessage& message) {
  if (!message.target) return 0;
  if (message.message == kMessageTimer && message.lparam != 0) {
    // Only a live timer's own procedure is called: an lparam that anyone
    // could post is never taken as an address to jump to.
    LMessageQueue* q = CurrentQueue();
    if (!q) return 0;
    PlatformTimerProc timerProc;
    {
      std::lock_guard<std::mutex> hold(q->lock);
      // Looked up under the lock but called after it is released, so the procedure may itself use
      // this queue. A timer killed since its message was made gives no match and is not called.
      timerProc = FindTimerProcLocked(q, message.target, message.wparam);
    }
    if (timerProc && reinterpret_cast<int64_t>(timerProc) == message.lparam) {
      timerProc(message.target, message.message, message.wparam, static_cast<uint32_t>(TimerNow()));
    }
    return 0;
  }
  // Copied out so that the call runs unlocked: the procedure can then post, or create and destroy
  // targets, its own included, without deadlock.
  PlatformTargetProc proc = nullptr;
  void* context = nullptr;
  {
    LRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    if (LTargetRecord* r = FindTargetLocked(registry, message.target)) {
      proc = r->proc;
      context = r->context;
    }
  }
  if (!proc) return 0;
  return proc(message.target, message.message, message.wparam, message.lparam, context);
}

int PlatformMessageQueueFd() {
  LMessageQueue* q = CurrentQueue();
  return q ? q->fd : -1;
}

uint32_t PlatformMsgWaitForHandles(const PlatformHandle* handles, uint32_t count, uint32_t ms) {
  LMessageQueue* q = CurrentQueue();
  if (!q) return kPlatformWaitFailed;
  const bool forever = ms == kPlatformInfinite;
  // With an idle hook (virtual time) the wait is measured on the timer clock.
  const bool virtualTime = g_idleHook.load(std::memory_order_acquire) != nullptr;
  auto now = [virtualTime] { return virtualTime ? TimerNow() : PlatformTickCount64(); };
  const uint64_t deadline = forever ? kNoDeadline : now() + ms;
  for (;;) {
    uint32_t untilTimer;
    {
      std::lock_guard<std::mutex> hold(q->lock);
      untilTimer = NextTimerWaitLocked(q, TimerNow(), true);
    }
    // A timer that came due counts as a message, once.
    if (untilTimer == 0) return kPlatformWaitObject0 + count;
    uint32_t left = kPlatformInfinite;
    if (!forever) {
      uint64_t at = now();
      // With ms 50 at time 1000 the deadline is 1050: a round at 1030 has 20 left, and one at 1060
      // has 0 rather than a wrapped-around difference.
      left = at >= deadline ? 0 : static_cast<uint32_t>(deadline - at);
    }
    LQueueIdleHook hook = g_idleHook.load(std::memory_order_acquire);
    if (hook) {
      // Polls without blocking first, so a handle or message that is already ready, or a time-out
      // already reached, is returned before the hook is asked.
      uint32_t ready = PlatformWaitForHandlesAndFd(handles, count, q->fd, 0);
      if (ready != kPlatformWaitTimeout || left == 0) return ready;
    }
    // Reported as a message, because the caller's next peek pumps the display.
    if (DisplayWantsAnotherLook()) return kPlatformWaitObject0 + count;
    LWaitingMark blocked(q);
    if (hook && hook(deadline)) continue;
    // With a timer in 30 and 50 left, the wait lasts 30 and its time-out starts another round,
    // which finds the timer due. With 20 left, the time-out goes to the caller.
    bool timerFirst = untilTimer < left;
    uint32_t r = PlatformWaitForHandlesAndFds(handles, count, q->fd, DisplayFd(), timerFirst ? untilTimer : left);
    if (r != kPlatformWaitTimeout || !timerFirst) return r;
  }
}

void SetSynthesizedMessageSource(LSynthesizedMessageSource source) {
  g_source.store(source, std::memory_order_release);
}

void InstallQueueIdleCallback(LQueueIdleHook hook) { g_idleHook.store(hook, std::memory_order_release); }

// A queue is idle when nothing is posted to it and, if it has targets or timers, its thread is
// blocked. A running thread whose queue has neither does not count against the result.
bool EveryQueueIdle() {
  LRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  for (LMessageQueue* q = registry.queues; q; q = q->nextQueue) {
    bool hasTargets = false;
    for (LTargetRecord* r = registry.targets; r && !hasTargets; r = r->next) hasTargets = r->queue == q;
    // Taken inside the registry's lock; code holding a queue's lock must not then take the
    // registry's, or the two could deadlock.
    std::lock_guard<std::mutex> holdQueue(q->lock);
    if (q->head) return false;
    if (q->waiting == 0 && (hasTargets || q->timers)) return false;
  }
  return true;
}

uint64_t EarliestTimerDue() {
  LRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  uint64_t earliest = kNoDeadline;
  for (LMessageQueue* q = registry.queues; q; q = q->nextQueue) {
    std::lock_guard<std::mutex> holdQueue(q->lock);
    for (LTimerNode* t = q->timers; t; t = t->next) {
      // Announced timers are passed over; with no others left the result is kNoDeadline.
      if (!t->announced && t->due < earliest) earliest = t->due;
    }
  }
  return earliest;
}

void WakeAllQueues(bool exceptCaller) {
  // Read directly rather than through CurrentQueue, so a caller without a queue does not get one
  // made; every registered queue is then signalled.
  LMessageQueue* own = exceptCaller ? t_queue.queue : nullptr;
  LRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  for (LMessageQueue* q = registry.queues; q; q = q->nextQueue) {
    if (q != own) SignalEventFd(q->fd);
  }
}

// Only the pointer is kept, so the struct must stay valid for as long as it is installed.
void InstallDisplayPump(const LDisplayPump* pump) { g_displayPump.store(pump, std::memory_order_release); }
