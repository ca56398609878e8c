/*
 * Watches one thread through a single slot holding its name, id and last heartbeat, all guarded by
 * slotLock. The watchdog thread loops in Run and calls CheckSlots, which compares the heartbeat's
 * age with the limit and hands a new hang to RecordHang. The flag reported ties the two ends of a
 * hang together: it is set when the hang is noticed and cleared, with the dump deleted, when the
 * heartbeat returns or the slot is released.
 */
#include "app/diagnostics/HangWatchdog.h"

#include <atomic>

#include "app/MainThreadState.h"
#include "app/Settings.h"
#include "app/diagnostics/DumpFiles.h"
#include "app/diagnostics/DumpRoles.h"
#include "base/threads/ThreadTable.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Thread.h"

namespace {

constexpr uint32_t kLookEveryMs = 1000;

std::atomic<LHangClock> g_clock{nullptr};
std::atomic<LHangDumpTaker> g_takeDump{nullptr};
int32_t g_mainSlot = -1;

uint32_t Now() {
  LHangClock clock = g_clock.load();
  return clock ? clock() : PlatformTickCount();
}

void DeleteHangDump() {
  char16_t path[kMaxPath];
  if (GetDumpFilePath(kHangDumpName, path)) PlatformDeleteFile(path);
}

}  // namespace

LHangWatchdog::LHangWatchdog() = default;

int32_t LHangWatchdog::WatchMainThread() {
  std::lock_guard<std::mutex> hold(slotLock);
  if (slotName) return -1;
  slotName = u"MAIN";
  threadId = PlatformCurrentThreadId();
  heartbeat = Now();
  reported = false;
  return 0;
}

void LHangWatchdog::Heartbeat(int32_t slot) {
  // A start that found the slot taken hands out -1, which must not refresh the other watcher's
  // heartbeat.
  if (slot != 0) return;
  std::lock_guard<std::mutex> hold(slotLock);
  heartbeat = Now();
}

void LHangWatchdog::Release(int32_t slot) {
  if (slot != 0) return;
  std::lock_guard<std::mutex> hold(slotLock);
  slotName = nullptr;
}

void LHangWatchdog::CheckSlots() {
  uint32_t now = Now();
  int32_t hung = -1;
  {
    std::lock_guard<std::mutex> hold(slotLock);
    if (slotName && now - heartbeat > kHangLimitMs) {
      if (!reported) {
        reported = true;
        hung = 0;
      }
    } else if (reported) {
      reported = false;
      DeleteHangDump();  // the hang is over
    }
  }
  // Called after the lock is released: RecordHang takes the same non-recursive mutex, and its wait
  // for the helper would otherwise block Heartbeat.
  if (hung >= 0) RecordHang(hung);
}

void LHangWatchdog::RecordHang(int32_t slot) {
  if (slot != 0) return;
  const char16_t* name;
  uint32_t hungThread;
  {
    std::lock_guard<std::mutex> hold(slotLock);
    name = slotName ? slotName : u"MAIN";
    hungThread = threadId;
  }
  WriteSettingString(u"Software", u"LastHangThread", name);
  WriteSettingInt(u"Software", u"LastHangCmd", MainActivity());
  char16_t text[kMaxPath];
  FormatLockOwners(text);
  WriteSettingString(u"Errors", u"MAR", text);
  FormatThreadWaits(text);
  WriteSettingString(u"Errors", u"twait", text);
  char16_t path[kMaxPath];
  // The settings are already written by now, so they remain even when there is no folder for the
  // dump.
  if (!GetDumpFilePath(kHangDumpName, path)) return;
  LHangDumpTaker take = g_takeDump.load();
  take ? take(path, hungThread) : SaveDumpOutOfProcess(path, hungThread);
}

void LHangWatchdog::Run() {
  while (PlatformWaitForHandle(StopEvent(), 0) == kPlatformWaitTimeout) {
    CheckSlots();
    (void)WaitMs(kLookEveryMs);
  }
}

LHangWatchdog& HangWatchdog() {
  static LHangWatchdog watchdog;
  return watchdog;
}

int32_t StartHangWatchdog() {
  HangWatchdog().Start(kThreadPriorityIdle);
  // The thread may look before this call; it then finds no slot name and reports nothing.
  g_mainSlot = HangWatchdog().WatchMainThread();
  return g_mainSlot;
}

void StopHangWatchdog() {
  // Released before the wait, since this thread sends no heartbeat while it blocks and could
  // otherwise be recorded as hung.
  HangWatchdog().Release(g_mainSlot);
  g_mainSlot = -1;
  HangWatchdog().StopAndWait(kWaitInfinite);
}

void HangHeartbeat(int32_t slot) { HangWatchdog().Heartbeat(slot); }

void SetHangClockForTesting(LHangClock clock) { g_clock.store(clock); }
void SetHangDumpTakerForTesting(LHangDumpTaker take) { g_takeDump.store(take); }
