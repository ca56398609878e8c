// The crash-report bookkeeping of threads: the table of named threads with
// their four-character activity marks, the table of who waits for which
// thread, the owners of the numbered locks, and the user-interface thread id.
// The crash report reads these; every thread writes them, so they live at the
// lowest level that threads use (here, below the application layer).
#pragma once

#include <cstdint>

inline constexpr int kThreadTableSize = 64;
inline constexpr int kThreadWaitTableSize = 32;
inline constexpr int kLockOwnerTableSize = 16;

// Entry ids: -1 free, -2 being filled, otherwise the thread id.
inline constexpr int64_t kThreadEntryFree = -1;
inline constexpr int64_t kThreadEntryClaimed = -2;

// One row of the thread table: the thread id and a four-character mark
// (not NUL-terminated when all four are used).
struct LThreadTableEntry {
  int64_t id = kThreadEntryFree;
  char mark[4] = {};
};

// Adds the calling thread with the first four characters of the name as its
// mark, or its id modulo 10000 as four digits when the name is null. A full
// table leaves the thread unregistered.
void RegisterThreadName(const char* name);
// Frees the calling thread's entry and trims free entries off the end.
void UnregisterThreadName();
// Replaces the calling thread's mark by the first four characters of text;
// nothing for an unregistered thread.
void SetThreadActivityMark(const char* text);

// What PushThreadActivityMark saves: the previous mark and the entry index
// (-1 when the thread is not registered).
struct LThreadMarkSave {
  char mark[4] = {};
  int32_t index = -1;
};
// Saves the calling thread's mark, then sets the new one.
void PushThreadActivityMark(LThreadMarkSave* save, const char* text);
// Puts the saved mark back into the same entry.
void PopThreadActivityMark(const LThreadMarkSave& save);

// A copy of the table for the crash report; returns the number of entries
// copied (up to the table's used length, free rows included).
int32_t SnapshotThreadTable(LThreadTableEntry* entries, int32_t capacity);

// The wait table: {waiter id, waited id}, waiter 0 = free.
struct LThreadWaitEntry {
  uint32_t waiter = 0;
  uint32_t waited = 0;
};
// Records that the calling thread waits for waitedId; false (not recorded)
// when all 32 entries are taken.
bool BeginThreadWait(uint32_t waitedId);
// Frees the entry of the calling thread waiting for waitedId.
void EndThreadWait(uint32_t waitedId);
// Copies up to 32 entries; returns the number copied.
int32_t SnapshotThreadWaitTable(LThreadWaitEntry* entries, int32_t capacity);

// Lock owners by fixed lock number: holders write their thread id after
// entering the lock and 0 before leaving it.
void SetLockOwner(int32_t lockNumber, uint32_t threadId);
uint32_t LockOwner(int32_t lockNumber);
// The calling thread's id into the slot, right after entering the lock, and
// 0 right before leaving it.
void NoteLockOwner(int32_t lockNumber);
void ClearLockOwner(int32_t lockNumber);

// The texts of the crash report, into arrays of 260 (cut at 259 characters):
// held locks as "slot-owner" pairs joined by "," (slot decimal, owner id
// lower-case hexadecimal: "2-1a3c,5-22f0"), and waits as "waiter-waited"
// pairs joined by " " (both hexadecimal). Empty tables give empty texts.
void FormatLockOwners(char16_t* text);
void FormatThreadWaits(char16_t* text);

// The thread that ran the program's entry (the user-interface thread), set
// once at start-up; 0 until then.
void SetUiThreadId(uint32_t threadId);
uint32_t UiThreadId();
