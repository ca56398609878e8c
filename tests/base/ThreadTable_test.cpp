/*
 * Checks the shared tables that show which threads are registered, which thread waits for which,
 * and who owns each lock slot. The tests change a table through its set and clear calls, then read
 * it through a snapshot or formatted text. Each test removes what it added, because the next one
 * sees the same tables.
 */
#include "base/threads/ThreadTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "base/text/Format.h"
#include "platform/Thread.h"

namespace {

// Finds the calling thread by id in a fresh snapshot. A mark takes up to four bytes and need not
// end in a NUL, so strnlen bounds the read.
std::string OwnMark() {
  LThreadTableEntry entries[kThreadTableSize];
  int32_t n = SnapshotThreadTable(entries, kThreadTableSize);
  for (int32_t i = 0; i < n; ++i) {
    if (entries[i].id == PlatformCurrentThreadId()) {
      return std::string(entries[i].mark, strnlen(entries[i].mark, 4));
    }
  }
  return "<none>";
}

// A snapshot can include free entries between used ones, so they are left out of the count.
int32_t UsedEntries() {
  LThreadTableEntry entries[kThreadTableSize];
  int32_t n = SnapshotThreadTable(entries, kThreadTableSize);
  int32_t used = 0;
  for (int32_t i = 0; i < n; ++i) used += entries[i].id != kThreadEntryFree;
  return used;
}

TEST(ThreadTable, MarksAreTheFirstFourCharactersOrTheIdDigits) {
  std::thread([] {
    RegisterThreadName("KQPlaybackVideo");
    EXPECT_EQ(OwnMark(), "KQPl");
    SetThreadActivityMark("KQQueue");
    EXPECT_EQ(OwnMark(), "KQQu");
    LThreadMarkSave save;
    // Push saves the old mark with its table index and pop puts it back: KQQu, then pq, then KQQu
    // again.
    PushThreadActivityMark(&save, "pq");
    EXPECT_EQ(OwnMark(), "pq");
    EXPECT_GE(save.index, 0);
    EXPECT_EQ(std::string(save.mark, 4), "KQQu");
    PopThreadActivityMark(save);
    EXPECT_EQ(OwnMark(), "KQQu");
    UnregisterThreadName();
    EXPECT_EQ(OwnMark(), "<none>");

    RegisterThreadName(nullptr);
    char digits[5];
    // Without a name the mark is the last four decimal digits of the id, padded with zeros: id 20
    // gives 0020.
    snprintf(digits, sizeof digits, "%.4u", PlatformCurrentThreadId() % 10000);
    EXPECT_EQ(OwnMark(), digits);
    UnregisterThreadName();
  }).join();
}

TEST(ThreadTable, UnregisteredThreadsChangeNothing) {
  std::thread([] {
    int32_t used = UsedEntries();
    SetThreadActivityMark("KQqt");
    LThreadMarkSave save;
    PushThreadActivityMark(&save, "pqt");
    // Index -1 records that there was no entry to change, and the pop must then leave the table
    // alone.
    EXPECT_EQ(save.index, -1);
    PopThreadActivityMark(save);
    UnregisterThreadName();
    EXPECT_EQ(UsedEntries(), used);
  }).join();
}

TEST(ThreadTable, HoldsSixtyFourThreadsAndTrimsWhenTheyLeave) {
  const int32_t before = UsedEntries();
  // Six more threads than the table has entries, so some registrations must find it full.
  const int kThreads = kThreadTableSize + 6;
  std::atomic<int> registered{0};
  std::barrier allIn(kThreads), allCounted(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      RegisterThreadName("Pool");
      LThreadMarkSave save;
      PushThreadActivityMark(&save, "busy");
      if (save.index >= 0) registered.fetch_add(1);
      // Nobody unregisters until every thread has tried, otherwise a freed entry could be taken
      // again and registered would come out too high.
      allIn.arrive_and_wait();
      allCounted.arrive_and_wait();
      UnregisterThreadName();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(registered.load(), kThreadTableSize - before);
  LThreadTableEntry entries[kThreadTableSize];
  // The snapshot's length must shrink back too, not just the number of used entries.
  EXPECT_EQ(SnapshotThreadTable(entries, kThreadTableSize), before);
}

TEST(ThreadWaitTable, ThirtyTwoWaitsAreRecordedAndEndedByWaitedId) {
  std::thread([] {
    uint32_t self = PlatformCurrentThreadId();
    int recorded = 0;
    // The waited ids are plain numbers and go one past the capacity; the extra call adds 0 to
    // recorded.
    for (uint32_t waited = 1; waited <= kThreadWaitTableSize + 1; ++waited) {
      recorded += BeginThreadWait(waited);
    }
    EXPECT_EQ(recorded, kThreadWaitTableSize);
    EndThreadWait(7);
    LThreadWaitEntry entries[kThreadWaitTableSize];
    int32_t n = SnapshotThreadWaitTable(entries, kThreadWaitTableSize);
    int mine = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (entries[i].waiter != self) continue;
      ++mine;
      EXPECT_NE(entries[i].waited, 7u);
    }
    EXPECT_EQ(mine, kThreadWaitTableSize - 1);
    for (uint32_t waited = 1; waited <= kThreadWaitTableSize; ++waited) EndThreadWait(waited);
    n = SnapshotThreadWaitTable(entries, kThreadWaitTableSize);
    for (int32_t i = 0; i < n; ++i) EXPECT_NE(entries[i].waiter, self);
  }).join();
}

TEST(LockOwnerTable, TextListsHeldSlotsInOrder) {
  char16_t text[260];
  for (int32_t slot = 0; slot < kLockOwnerTableSize; ++slot) ClearLockOwner(slot);
  FormatLockOwners(text);
  EXPECT_EQ(std::u16string(text), u"");
  SetLockOwner(5, 0x22f0);
  // Set in reverse to show that the text is ordered by slot, each item being the slot number, a
  // dash and the owner id in hex.
  SetLockOwner(2, 0x1a3c);
  FormatLockOwners(text);
  EXPECT_EQ(std::u16string(text), u"2-1a3c,5-22f0");
  std::thread([] {
    NoteLockOwner(6);
    EXPECT_EQ(LockOwner(6), PlatformCurrentThreadId());
    ClearLockOwner(6);
  }).join();
  EXPECT_EQ(LockOwner(6), 0u);
  ClearLockOwner(2);
  ClearLockOwner(5);
  FormatLockOwners(text);
  EXPECT_EQ(std::u16string(text), u"");
}

TEST(ThreadWaitTable, TextListsWaitersAndWaited) {
  char16_t text[260];
  std::thread([&text] {
    FormatThreadWaits(text);
    EXPECT_EQ(std::u16string(text), u"");
    uint32_t self = PlatformCurrentThreadId();
    BeginThreadWait(0xabc);
    BeginThreadWait(0x12);
    char16_t expected[64];
    LFixedStringW target(expected, 64);
    // self is passed twice since each wait is printed as its own waiter-waited pair, in the order
    // the waits began.
    FormatString(&target, u"%x-abc %x-12", FormatArgs(self, self).data());
    target.Terminate();
    FormatThreadWaits(text);
    EXPECT_EQ(std::u16string(text), std::u16string(expected));
    EndThreadWait(0xabc);
    EndThreadWait(0x12);
  }).join();
}

}  // namespace
