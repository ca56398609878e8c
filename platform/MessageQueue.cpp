#include "platform/MessageQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>

#include "platform/Internal.h"
#include "platform/Thread.h"

namespace {

struct LMessageNode {
  LPlatformMessage message;
  LMessageNode* next = nullptr;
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
  bool closed = false;
  LMessageQueue* nextQueue = nullptr;  // on the registry's list

  void Retain() { refs.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    DropAll();
    if (fd >= 0) close(fd);
    delete this;
  }
  void DropAll() {
    while (head) {
      LMessageNode* node = head;
      head = node->next;
      delete node;
    }
    tail = nullptr;
  }
  bool Post(const LPlatformMessage& message) {
    auto* node = new (std::nothrow) LMessageNode;
    if (!node) return false;
    node->message = message;
    std::lock_guard<std::mutex> hold(lock);
    if (closed) {
      delete node;
      return false;
    }
    if (tail) {
      tail->next = node;
    } else {
      head = node;
    }
    tail = node;
    SignalEventFd(fd);
    return true;
  }
};

struct LTargetRecord {
  PlatformTarget id = 0;
  PlatformTargetProc proc = nullptr;
  void* context = nullptr;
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
  PlatformTarget lastTarget = 0;
};

LRegistry& Registry() {
  static LRegistry* registry = new LRegistry;  // outlives every thread's clean-up
  return *registry;
}

// The calling thread's queue, made on first use.
struct LQueueHolder {
  LMessageQueue* queue = nullptr;
  ~LQueueHolder() { Release(); }
  void Release();
};

thread_local LQueueHolder t_queue;

void LQueueHolder::Release() {
  LMessageQueue* q = queue;
  if (!q) return;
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
  {
    std::lock_guard<std::mutex> hold(q->lock);
    q->closed = true;
    q->DropAll();
  }
  q->Release();
}

LMessageQueue* CurrentQueue() {
  if (t_queue.queue) return t_queue.queue;
  auto* q = new (std::nothrow) LMessageQueue;
  if (!q) return nullptr;
  q->fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (q->fd < 0) {
    delete q;
    return nullptr;
  }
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

bool Matches(const LPlatformMessage& m, PlatformTarget target, uint32_t minMessage,
             uint32_t maxMessage) {
  if (m.message == kMessageQuit) return true;
  if (target && m.target != target) return false;
  if (minMessage == 0 && maxMessage == 0) return true;
  return m.message >= minMessage && m.message <= maxMessage;
}

}  // namespace

void ReleaseThreadMessageQueue() { t_queue.Release(); }

PlatformTarget PlatformCreateTarget(PlatformTargetProc proc, void* context) {
  LMessageQueue* q = CurrentQueue();
  if (!q || !proc) return 0;
  auto* record = new (std::nothrow) LTargetRecord;
  if (!record) return 0;
  record->proc = proc;
  record->context = context;
  record->queue = q;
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
  found->queue->Release();
  delete found;
}

void* PlatformTargetContext(PlatformTarget target) {
  LRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  for (LTargetRecord* r = registry.targets; r; r = r->next) {
    if (r->id == target) return r->context;
  }
  return nullptr;
}

bool PlatformPostMessage(PlatformTarget target, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (!target) return false;
  LMessageQueue* q = nullptr;
  {
    LRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (LTargetRecord* r = registry.targets; r; r = r->next) {
      if (r->id == target) {
        q = r->queue;
        q->Retain();
        break;
      }
    }
  }
  if (!q) return false;
  bool posted = q->Post({target, message, wparam, lparam});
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
  bool posted = q->Post({0, message, wparam, lparam});
  q->Release();
  return posted;
}

void PlatformPostQuitMessage(int32_t exitCode) {
  if (LMessageQueue* q = CurrentQueue()) {
    q->Post({0, kMessageQuit, static_cast<uint64_t>(static_cast<int64_t>(exitCode)), 0});
  }
}

bool PlatformPeekMessage(LPlatformMessage* message, PlatformTarget target, uint32_t minMessage,
                         uint32_t maxMessage, bool remove) {
  LMessageQueue* q = CurrentQueue();
  if (!q) return false;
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
      delete node;
    }
    return true;
  }
  return false;
}

bool PlatformGetMessage(LPlatformMessage* message) {
  LPlatformMessage taken;
  for (;;) {
    if (PlatformPeekMessage(&taken, 0, 0, 0, true)) break;
    LMessageQueue* q = CurrentQueue();
    if (!q) return false;
    PlatformWaitForHandlesAndFd(nullptr, 0, q->fd, kPlatformInfinite);
  }
  if (message) *message = taken;
  return taken.message != kMessageQuit;
}

int64_t PlatformDispatchMessage(const LPlatformMessage& message) {
  if (!message.target) return 0;
  PlatformTargetProc proc = nullptr;
  void* context = nullptr;
  {
    LRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (LTargetRecord* r = registry.targets; r; r = r->next) {
      if (r->id == message.target) {
        proc = r->proc;
        context = r->context;
        break;
      }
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
  return PlatformWaitForHandlesAndFd(handles, count, q->fd, ms);
}
