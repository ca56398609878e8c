#include "base/threads/Thread.h"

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
  if (thread && Unlink(thread)) delete thread;
}

void LThreadList::StopAll() {
  // The whole list is taken off at once, before any thread is told to stop:
  // a thread that ended between the signal and its turn would otherwise take
  // itself off and still be deleting itself when StopAll returns. Taken off,
  // every thread is left to this loop, which waits for it and deletes it.
  for (;;) {
    LThread* taken;
    {
      std::lock_guard<std::mutex> hold(lock);
      taken = head;
      head = nullptr;
    }
    if (!taken) return;
    for (LThread* t = taken; t; t = t->listNext) t->SignalStop();
    while (taken) {
      LThread* next = taken->listNext;
      taken->listNext = nullptr;
      taken->StopAndWait(kWaitInfinite);
      delete taken;
      taken = next;
    }
  }
}

bool LThreadList::IsEmpty() {
  std::lock_guard<std::mutex> hold(lock);
  return head == nullptr;
}
