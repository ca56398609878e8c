/*
 * Links threads through their listNext under lock and owns them: Remove and StopAll delete what
 * they take off.
 */
#include "base/Thread.h"

LThreadList::~LThreadList() { StopAll(); }

void LThreadList::Add(LThread* thread) {
  if (!thread) return;
  std::lock_guard<std::mutex> hold(lock);
  thread->owner = this;
  thread->listNext = head;
  head = thread;
}

bool LThreadList::Unlink(LThread* thread) {
  std::lock_guard<std::mutex> hold(lock);
  // link addresses the pointer that leads to the node, so the head needs no special case.
  for (LThread** link = &head; *link; link = &(*link)->listNext) {
    if (*link == thread) {
      *link = thread->listNext;
      thread->listNext = nullptr;
      return true;
    }
  }
  return false;
}

void LThreadList::Remove(LThread* thread) {
  // Only the caller that unlinks a thread deletes it.
  if (thread && Unlink(thread)) delete thread;
}

void LThreadList::StopAll() {
  {
    // All are signalled before the first wait, so they wind down side by side.
    std::lock_guard<std::mutex> hold(lock);
    for (LThread* t = head; t; t = t->listNext) t->SignalStop();
  }
  for (;;) {
    LThread* first;
    {
      std::lock_guard<std::mutex> hold(lock);
      first = head;
      if (!first) return;
      head = first->listNext;
      first->listNext = nullptr;
    }
    // Waiting happens outside lock, which leaves the list usable meanwhile.
    first->StopAndWait(kWaitInfinite);
    delete first;
  }
}

bool LThreadList::IsEmpty() {
  std::lock_guard<std::mutex> hold(lock);
  return head == nullptr;
}
