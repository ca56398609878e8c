/*
 * Keeps fixed tables of atomics that threads update about themselves and that can be copied
 * without locking. Registering gives a thread a row and stores its index in thread-local storage;
 * later mark changes go straight to that row, with no search and no lock. Claiming or freeing a
 * row takes a mutex, one for the thread table and one for the wait table, while a lock owner is a
 * single store. The two Format functions turn owners and waits into text.
 */
#include "base/threads/ThreadTable.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/Thread.h"

// These tables belong to the application's crash handling, but every thread
// of the base library writes them, so they are kept here, below both. The
// crash report reads them without taking the locks (it may run while a lock
// is held by the crashed thread), so every field is a lock-free atomic.

namespace {

struct LThreadRow {
  std::atomic<int64_t> id{kThreadEntryFree};
  std::atomic<uint32_t> mark{0};  // four characters in memory order
};

LThreadRow g_threads[kThreadTableSize];
std::atomic<int32_t> g_threadsUsed{0};  // rows in use or free below the last used one
std::mutex g_threadLock;
thread_local int32_t t_threadIndex = -1;

struct LWaitRow {
  std::atomic<uint32_t> waiter{0};
  std::atomic<uint32_t> waited{0};
};

LWaitRow g_waits[kThreadWaitTableSize];
std::mutex g_waitLock;

std::atomic<uint32_t> g_lockOwners[kLockOwnerTableSize];
std::atomic<uint32_t> g_uiThreadId{0};

// Packs a mark into one word so that it changes in a single store and a reader never sees parts of
// two marks. Shorter text is padded with zeros: "ab" gives 'a', 'b', 0, 0, and null gives four
// zeros.
uint32_t PackMark(const char* text) {
  char mark[4] = {};
  for (int i = 0; i < 4 && text && text[i]; ++i) mark[i] = text[i];
  uint32_t packed;
  std::memcpy(&packed, mark, sizeof packed);
  return packed;
}

// The calling thread's row, -1 when it is not registered.
int32_t OwnIndex() {
  int32_t index = t_threadIndex;
  if (index < 0) return -1;
  // The cached index counts only while the row still holds this thread's id.
  if (g_threads[index].id.load(std::memory_order_acquire) != PlatformCurrentThreadId()) return -1;
  return index;
}

}  // namespace

void RegisterThreadName(const char* name) {
  uint32_t id = PlatformCurrentThreadId();
  char digits[5] = {};
  if (!name) {
    // Id 12345 leaves 2345 and gives "2345"; id 42 gives "0042", as the digits are filled from the
    // right.
    uint32_t n = id % 10000;
    for (int i = 3; i >= 0; --i, n /= 10) digits[i] = static_cast<char>('0' + n % 10);
    name = digits;
  }
  std::lock_guard<std::mutex> hold(g_threadLock);
  int32_t used = g_threadsUsed.load(std::memory_order_relaxed);
  int32_t index = 0;
  while (index < used && g_threads[index].id.load(std::memory_order_relaxed) != kThreadEntryFree) {
    ++index;
  }
  if (index == kThreadTableSize) return;  // full: the thread stays unregistered
  LThreadRow& row = g_threads[index];
  // The row stops being free before the used length covers it, and the real id is published only
  // after the mark.
  row.id.store(kThreadEntryClaimed, std::memory_order_release);
  if (index == used) g_threadsUsed.store(used + 1, std::memory_order_release);
  row.mark.store(PackMark(name), std::memory_order_relaxed);
  row.id.store(id, std::memory_order_release);
  t_threadIndex = index;
}

void UnregisterThreadName() {
  int32_t index = OwnIndex();
  t_threadIndex = -1;
  if (index < 0) return;
  std::lock_guard<std::mutex> hold(g_threadLock);
  g_threads[index].id.store(kThreadEntryFree, std::memory_order_release);
  int32_t used = g_threadsUsed.load(std::memory_order_relaxed);
  // A row freed in the middle stays counted until those above it are free: with used at 3, row 1
  // free and row 2 just released, used drops to 1 if row 0 is taken. The lock keeps a registering
  // thread from claiming a row during the trim.
  while (used > 0 && g_threads[used - 1].id.load(std::memory_order_relaxed) == kThreadEntryFree) {
    --used;
  }
  g_threadsUsed.store(used, std::memory_order_release);
}

void SetThreadActivityMark(const char* text) {
  int32_t index = OwnIndex();
  if (index >= 0) g_threads[index].mark.store(PackMark(text), std::memory_order_relaxed);
}

void PushThreadActivityMark(LThreadMarkSave* save, const char* text) {
  int32_t index = OwnIndex();
  save->index = index;
  uint32_t previous = index >= 0 ? g_threads[index].mark.load(std::memory_order_relaxed) : 0;
  std::memcpy(save->mark, &previous, sizeof save->mark);
  if (index >= 0) g_threads[index].mark.store(PackMark(text), std::memory_order_relaxed);
}

void PopThreadActivityMark(const LThreadMarkSave& save) {
  // A save made while unregistered, or on a thread with another row, is ignored, so a restore
  // cannot overwrite someone else's mark.
  if (save.index < 0 || save.index != OwnIndex()) return;
  uint32_t packed;
  std::memcpy(&packed, save.mark, sizeof packed);
  g_threads[save.index].mark.store(packed, std::memory_order_relaxed);
}

int32_t SnapshotThreadTable(LThreadTableEntry* entries, int32_t capacity) {
  int32_t used = g_threadsUsed.load(std::memory_order_acquire);
  int32_t n = used < capacity ? used : capacity;
  // Rows may change during the copy, so an entry can come out free or claimed. A negative capacity
  // copies nothing and returns 0.
  for (int32_t i = 0; i < n; ++i) {
    entries[i].id = g_threads[i].id.load(std::memory_order_acquire);
    uint32_t packed = g_threads[i].mark.load(std::memory_order_relaxed);
    std::memcpy(entries[i].mark, &packed, sizeof entries[i].mark);
  }
  return n < 0 ? 0 : n;
}

bool BeginThreadWait(uint32_t waitedId) {
  uint32_t self = PlatformCurrentThreadId();
  std::lock_guard<std::mutex> hold(g_waitLock);
  for (LWaitRow& row : g_waits) {
    if (row.waiter.load(std::memory_order_relaxed) != 0) continue;
    // The waited id goes in first, so a reader that acquires the new waiter id also finds the
    // thread it waits for.
    row.waited.store(waitedId, std::memory_order_relaxed);
    row.waiter.store(self, std::memory_order_release);
    return true;
  }
  return false;
}

void EndThreadWait(uint32_t waitedId) {
  uint32_t self = PlatformCurrentThreadId();
  std::lock_guard<std::mutex> hold(g_waitLock);
  for (LWaitRow& row : g_waits) {
    if (row.waiter.load(std::memory_order_relaxed) == self &&
        row.waited.load(std::memory_order_relaxed) == waitedId) {
      // One matching row is freed per call, so each recorded wait needs its own call. The waited
      // id keeps its old value, which means nothing once waiter is 0.
      row.waiter.store(0, std::memory_order_release);
      return;
    }
  }
}

int32_t SnapshotThreadWaitTable(LThreadWaitEntry* entries, int32_t capacity) {
  int32_t n = capacity < kThreadWaitTableSize ? capacity : kThreadWaitTableSize;
  for (int32_t i = 0; i < n; ++i) {
    entries[i].waiter = g_waits[i].waiter.load(std::memory_order_acquire);
    entries[i].waited = g_waits[i].waited.load(std::memory_order_relaxed);
  }
  return n < 0 ? 0 : n;
}

void SetLockOwner(int32_t lockNumber, uint32_t threadId) {
  if (lockNumber >= 0 && lockNumber < kLockOwnerTableSize) {
    g_lockOwners[lockNumber].store(threadId, std::memory_order_release);
  }
}

uint32_t LockOwner(int32_t lockNumber) {
  if (lockNumber < 0 || lockNumber >= kLockOwnerTableSize) return 0;
  return g_lockOwners[lockNumber].load(std::memory_order_acquire);
}

void NoteLockOwner(int32_t lockNumber) { SetLockOwner(lockNumber, PlatformCurrentThreadId()); }

void ClearLockOwner(int32_t lockNumber) { SetLockOwner(lockNumber, 0); }

void FormatLockOwners(char16_t* text) {
  LFixedStringW target(text, 260);
  for (int32_t slot = 0; slot < kLockOwnerTableSize; ++slot) {
    uint32_t owner = LockOwner(slot);
    if (owner == 0) continue;
    FormatString(&target, target.length ? u",%i-%x" : u"%i-%x", FormatArgs(slot, owner).data());
  }
  target.Terminate();
}

void FormatThreadWaits(char16_t* text) {
  LFixedStringW target(text, 260);
  LThreadWaitEntry waits[kThreadWaitTableSize];
  // Working on a local copy makes the test for a free row and the printed pair use the same
  // values.
  int32_t n = SnapshotThreadWaitTable(waits, kThreadWaitTableSize);
  for (int32_t i = 0; i < n; ++i) {
    if (waits[i].waiter == 0) continue;
    FormatString(&target, target.length ? u" %x-%x" : u"%x-%x", FormatArgs(waits[i].waiter, waits[i].waited).data());
  }
  target.Terminate();
}

void SetUiThreadId(uint32_t threadId) { g_uiThreadId.store(threadId, std::memory_order_release); }

uint32_t UiThreadId() { return g_uiThreadId.load(std::memory_order_acquire); }
