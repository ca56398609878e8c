/*
 * Builds the commands a player's thread works through and keeps them in a linked list guarded by
 * one mutex. The queue owns a pushed command until Pop hands it to the caller, who then has to
 * delete it. Push first unlinks waiting commands of the same type and destroys them once the lock
 * is released. The event stays set from a push until Pop finds the list empty.
 */
#include "render/preview/PlayerCommands.h"

#include "base/containers/CheckedAlloc.h"
#include "platform/Event.h"
#include "render/RenderSource.h"

LPlayerCommand::~LPlayerCommand() = default;

LPlayerCommand* MakePlayerCommand(int32_t type) { return CheckedNew<LPlayerCommand>(type); }

LPlayerCommand* MakePlayCommand(int64_t start, int64_t end, int64_t position, bool keepGoing) {
  LPlayerCommand* c = MakePlayerCommand(kPlayerPlay);
  if (!c) return nullptr;
  c->start = start;
  c->end = end;
  c->position = position;
  c->keepGoing = keepGoing;
  return c;
}

LPlayerCommand* MakeSeekCommand(int64_t position, bool force, int64_t margin) {
  LPlayerCommand* c = MakePlayerCommand(kPlayerSeek);
  if (!c) return nullptr;
  c->position = position;
  c->force = force;
  c->margin = margin;
  return c;
}

LPlayerCommandQueue::LPlayerCommandQueue() : event(PlatformCreateEvent(true, false)) {}

LPlayerCommandQueue::~LPlayerCommandQueue() {
  Clear();
  if (event) PlatformCloseHandle(event);
}

// Destroyed outside the lock: a command may own a render source.
void LPlayerCommandQueue::DestroyChain(LPlayerCommand* chain) {
  while (chain) {
    LPlayerCommand* n = chain->next;
    delete chain;
    chain = n;
  }
}

LPlayerCommand* LPlayerCommandQueue::UnlinkTypeLocked(int32_t type) {
  LPlayerCommand* dropped = nullptr;
  for (LPlayerCommand** link = &head; *link;) {
    if ((*link)->type != type) {
      link = &(*link)->next;
      continue;
    }
    // The match moves to the front of the dropped chain. link itself stays put, since it already
    // leads to the following command, and the head needs no special case.
    LPlayerCommand* same = *link;
    *link = same->next;
    same->next = dropped;
    dropped = same;
  }
  return dropped;
}

void LPlayerCommandQueue::Push(LPlayerCommand* command) {
  if (!command) return;
  LPlayerCommand* dropped;
  {
    std::lock_guard<std::mutex> guard(lock);
    // The new command does not inherit the place of the one it replaces: with play and seek
    // waiting, another play leaves seek first and play second.
    dropped = UnlinkTypeLocked(command->type);
    LPlayerCommand** link = &head;
    while (*link) link = &(*link)->next;
    command->next = nullptr;
    *link = command;
    PlatformSetEvent(event);
    if (interruptEvent) PlatformSetEvent(interruptEvent);
  }
  DestroyChain(dropped);
}

LPlayerCommand* LPlayerCommandQueue::Pop() {
  std::lock_guard<std::mutex> guard(lock);
  LPlayerCommand* c = head;
  if (!c) {
    // Reset under the lock that Push holds while it sets the event, so the signal of a command
    // pushed meanwhile cannot be wiped out.
    PlatformResetEvent(event);
    return nullptr;
  }
  head = c->next;
  c->next = nullptr;
  return c;
}

void LPlayerCommandQueue::RemoveType(int32_t type) {
  LPlayerCommand* dropped;
  {
    std::lock_guard<std::mutex> guard(lock);
    dropped = UnlinkTypeLocked(type);
  }
  DestroyChain(dropped);
}

bool LPlayerCommandQueue::HasType(int32_t type) {
  std::lock_guard<std::mutex> guard(lock);
  for (LPlayerCommand* c = head; c; c = c->next)
    if (c->type == type) return true;
  return false;
}

bool LPlayerCommandQueue::IsEmpty() {
  std::lock_guard<std::mutex> guard(lock);
  return head == nullptr;
}

bool LPlayerCommandQueue::HoldsOnly(int32_t type) {
  std::lock_guard<std::mutex> guard(lock);
  for (LPlayerCommand* c = head; c; c = c->next)
    if (c->type != type) return false;
  return true;
}

void LPlayerCommandQueue::Clear() {
  LPlayerCommand* all;
  {
    std::lock_guard<std::mutex> guard(lock);
    all = head;
    // The event may stay set here; the next Pop finds nothing and resets it.
    head = nullptr;
  }
  DestroyChain(all);
}
