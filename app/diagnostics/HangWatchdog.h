// The hang watchdog: a low-priority thread that notices when the user-
// interface thread has not beaten its heartbeat (a one-second window timer)
// for more than three seconds. It then records the hang in the settings
// (the thread, the command running, the lock owners, the waits) and has a
// helper copy write a hang dump; when the heartbeat comes back the dump is
// deleted again. A hang that ends in the program being killed leaves both
// for the next start's report.
#pragma once

#include <cstdint>

#include "base/threads/Thread.h"

inline constexpr uint32_t kHangLimitMs = 2999;  // silence longer than this is a hang

class LHangWatchdog final : public LThread {
 public:
  LHangWatchdog();

  // Watches the calling thread as "MAIN": the slot index (0), or -1 when the
  // slot is taken.
  int32_t WatchMainThread();
  // The watched thread's heartbeat; any index but 0 is ignored.
  void Heartbeat(int32_t slot);
  // Stops watching (the main window is going).
  void Release(int32_t slot);

  // One look at the slot: records a new hang once, or deletes the dump of a
  // hang that has ended. The thread does this every second.
  void CheckSlots();
  void Run() override;

 private:
  void RecordHang(int32_t slot);

  std::mutex slotLock;
  const char16_t* slotName = nullptr;  // null: the slot is free
  uint32_t heartbeat = 0;
  uint32_t threadId = 0;
  bool reported = false;
};

// The process's watchdog.
LHangWatchdog& HangWatchdog();
// The main dialog's start: runs the watchdog at idle priority and watches
// the calling thread; the slot index for the heartbeat, or -1.
int32_t StartHangWatchdog();
// The main window's end: frees the slot and stops the thread.
void StopHangWatchdog();
// The main window's heartbeat timer.
void HangHeartbeat(int32_t slot);

// Test seams: the millisecond clock (null: the system's tick count) and the
// dump taker (null: SaveDumpOutOfProcess).
using LHangClock = uint32_t (*)();
void SetHangClockForTesting(LHangClock clock);
using LHangDumpTaker = bool (*)(const char16_t* path, uint32_t threadId);
void SetHangDumpTakerForTesting(LHangDumpTaker take);
