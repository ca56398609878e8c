// Typed hand-offs between threads over the message queues: a move-only task
// (any callable, its captures moved in, never copied), a thread's task inbox
// (a message target whose thread runs the tasks posted to it, oldest first),
// and "run this on that thread, then reply on mine" without void* contexts
// or drop procedures of the caller's own.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "base/containers/CheckedAlloc.h"
#include "platform/MessageQueue.h"

// A move-only callable of one signature. Empty when default-made, moved
// from, or when the callable could not be allocated (reported as every
// failed allocation is).
template <typename Signature>
class LUniqueFunction;

template <typename R, typename... Args>
class LUniqueFunction<R(Args...)> {
 public:
  LUniqueFunction() = default;
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, LUniqueFunction> &&
                                                    std::is_invocable_r_v<R, std::decay_t<F>&, Args...>>>
  LUniqueFunction(F&& f)  // NOLINT: made from any callable, as std::function is
      : callable(new (std::nothrow) LCallableOf<std::decay_t<F>>(std::forward<F>(f))) {
    if (!callable) ReportAllocationFailure();
  }
  LUniqueFunction(LUniqueFunction&&) noexcept = default;
  LUniqueFunction& operator=(LUniqueFunction&&) noexcept = default;
  LUniqueFunction(const LUniqueFunction&) = delete;
  LUniqueFunction& operator=(const LUniqueFunction&) = delete;

  explicit operator bool() const { return callable != nullptr; }
  // Calls the callable; it must not be empty.
  R operator()(Args... args) { return callable->Call(std::forward<Args>(args)...); }

 private:
  struct LCallable {
    virtual ~LCallable() = default;
    virtual R Call(Args... args) = 0;
  };
  template <typename F>
  struct LCallableOf final : LCallable {
    template <typename G>
    explicit LCallableOf(G&& g) : f(std::forward<G>(g)) {}
    R Call(Args... args) override { return f(std::forward<Args>(args)...); }
    F f;
  };
  std::unique_ptr<LCallable> callable;
};

// The unit of work a thread hands to another.
using LTask = LUniqueFunction<void()>;

// A thread's inbox: made on the thread that is to run the tasks, which must
// dispatch its messages (a message loop, or a message-aware wait). While it
// lives it is the thread's current inbox, the one replies come back to.
// Destroyed on its own thread; tasks still queued are then destroyed unrun.
class LTaskInbox {
 public:
  LTaskInbox();
  ~LTaskInbox();
  LTaskInbox(const LTaskInbox&) = delete;
  LTaskInbox& operator=(const LTaskInbox&) = delete;

  // 0 when the target could not be made.
  PlatformTarget Target() const { return target; }
  // Runs the tasks already queued for this inbox (on its thread); a quit
  // message met on the way is put back and ends the delivery.
  void DeliverPending();

 private:
  PlatformTarget target = 0;
  PlatformTarget previous = 0;  // the thread's inbox before this one
};

// The calling thread's current inbox; 0 when it has none.
PlatformTarget CurrentTaskInbox();

// Moves the task to the inbox's thread, which runs it when it dispatches the
// message: tasks posted from one thread to one inbox run in the order posted.
// False when the task is empty or the inbox is gone; the task is then
// destroyed here, unrun.
bool PostTask(PlatformTarget inbox, LTask task);

// Runs work() on the inbox's thread, then reply(result) (reply() for work
// returning void) on the calling thread, through its current inbox. False
// when the calling thread has no inbox or the post failed (nothing runs).
// When the caller's inbox is gone by the time the work has run, the reply is
// destroyed unrun on the working thread.
template <typename Work, typename Reply>
bool PostTaskAndReply(PlatformTarget inbox, Work work, Reply reply) {
  PlatformTarget home = CurrentTaskInbox();
  if (!home) return false;
  return PostTask(inbox, [home, work = std::move(work), reply = std::move(reply)]() mutable {
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
      work();
      PostTask(home, std::move(reply));
    } else {
      PostTask(home, [reply = std::move(reply), result = work()]() mutable { reply(std::move(result)); });
    }
  });
}
