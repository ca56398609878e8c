// Per-thread message queues: any thread posts a message to a message target
// (a procedure owned by one thread) or to a thread; the owning thread peeks,
// gets and dispatches. Each queue has a waitable descriptor and a
// message-aware wait, so threads can wait for handles and messages at once.
// Targets stand where hidden and message-only windows stood: the context is
// the window's user data, and timers (platform/Timer.h) fire on them.
#pragma once

#include <cstdint>

#include "platform/Waitable.h"

inline constexpr uint32_t kMessageQuit = 0x0012;
inline constexpr uint32_t kMessageUser = 0x0400;

// A message target's id; 0 means "no target" (thread messages).
using PlatformTarget = uint64_t;

struct LPlatformMessage {
  PlatformTarget target = 0;
  uint32_t message = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
};

// The procedure a target's messages are dispatched to, on the owning thread.
using PlatformTargetProc = int64_t (*)(PlatformTarget target, uint32_t message, uint64_t wparam,
                                       int64_t lparam, void* context);

// Called for a message of the target that is discarded undelivered (the
// target destroyed, or its thread ended with the message still queued), so
// that what the message carries (a heap block in lparam) can be freed. It
// runs on the thread that discards, outside the queue's lock.
using PlatformMessageDropProc = void (*)(const LPlatformMessage& message);

// Creates a target owned by the calling thread; 0 on failure. Destroying it
// (on any thread) makes later posts to it fail, kills its timers and removes
// its queued messages, handing each to the drop procedure when there is one.
// Thread messages (a quit message among them) stay queued.
PlatformTarget PlatformCreateTarget(PlatformTargetProc proc, void* context,
                                    PlatformMessageDropProc drop = nullptr);
void PlatformDestroyTarget(PlatformTarget target);
// The context given at creation, null for an unknown target.
void* PlatformTargetContext(PlatformTarget target);

// Queue a message for the target's thread; false when the target is gone.
bool PlatformPostMessage(PlatformTarget target, uint32_t message, uint64_t wparam, int64_t lparam);
// Queue a thread message (target 0); false when the thread has no queue.
bool PlatformPostThreadMessage(uint32_t threadId, uint32_t message, uint64_t wparam, int64_t lparam);
// Queue a quit message with the exit code for the calling thread.
void PlatformPostQuitMessage(int32_t exitCode);

// Takes the oldest message of the calling thread's queue that matches the
// filter: target 0 takes any message, otherwise only that target's; the
// message range minMessage..maxMessage applies unless both are 0. A quit
// message matches every filter. With remove false the message stays queued.
// Posted messages come first; when none matches, a due timer of the thread
// that matches the filter gives a timer message (platform/Timer.h).
bool PlatformPeekMessage(LPlatformMessage* message, PlatformTarget target, uint32_t minMessage,
                         uint32_t maxMessage, bool remove);
// Waits for the next message of the calling thread; false when it is a quit.
bool PlatformGetMessage(LPlatformMessage* message);
// Calls the target's procedure; 0 for thread messages and unknown targets.
// A timer message with a timer procedure calls that procedure instead, when
// the timer still exists.
int64_t PlatformDispatchMessage(const LPlatformMessage& message);

// The calling thread's queue descriptor: readable when a message has been
// posted since the queue was last peeked or waited on (for event loops of
// other libraries). -1 when no queue could be made.
int PlatformMessageQueueFd();

// Waits on count handles (at most 64) and the calling thread's queue: returns
// kPlatformWaitObject0 + i for handle i, kPlatformWaitObject0 + count when a
// message was posted (or a timer came due) since the queue was last peeked or
// waited on, or the time-out or failure code.
uint32_t PlatformMsgWaitForHandles(const PlatformHandle* handles, uint32_t count, uint32_t ms);
