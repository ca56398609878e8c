// The hang watchdog on an injected clock: short stalls pass, a long one is
// recorded once with one dump, which goes when the stall ends.
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "PrivateUserFolders.h"
#include "app/MainThreadState.h"
#include "app/Settings.h"
#include "app/diagnostics/DumpFiles.h"
#include "app/diagnostics/HangWatchdog.h"
#include "base/threads/ThreadTable.h"
#include "platform/Thread.h"

namespace {

std::atomic<uint32_t> g_now{100000};
std::atomic<int> g_dumps{0};
uint32_t FakeNow() { return g_now.load(); }

bool FakeDump(const char16_t* path, uint32_t) {
  ++g_dumps;
  WriteBytes(U8(path), "dump");
  return true;
}

class HangWatchdogTest : public ::testing::Test {
 protected:
  HangWatchdogTest() {
    g_now = 100000;
    g_dumps = 0;
    SetHangClockForTesting(FakeNow);
    SetHangDumpTakerForTesting(FakeDump);
  }
  ~HangWatchdogTest() override {
    SetHangClockForTesting(nullptr);
    SetHangDumpTakerForTesting(nullptr);
  }
  std::string HangDump() { return folders_.DumpFolder() + "/Roduvido_HM_891606.dmp"; }

  PrivateUserFolders folders_;
};

}  // namespace

TEST_F(HangWatchdogTest, AStallPastTheLimitIsRecordedOnceAndItsDumpGoesWhenItEnds) {
  LHangWatchdog watchdog;
  int32_t slot = watchdog.WatchMainThread();
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(watchdog.WatchMainThread(), -1);  // one slot only

  g_now += 2500;  // a short stall
  watchdog.CheckSlots();
  EXPECT_EQ(g_dumps, 0);
  EXPECT_FALSE(SettingExists(u"Software", u"LastHangThread"));

  SetLockOwner(2, 0x1a3c);
  ASSERT_TRUE(BeginThreadWait(0x22f0));
  SetMainActivity(9003);
  g_now += 2500;  // 5 seconds since the last heartbeat
  watchdog.CheckSlots();
  EXPECT_EQ(g_dumps, 1);
  EXPECT_EQ(ReadBytes(HangDump()), "dump");
  char16_t text[260];
  ReadSettingString(u"Software", u"LastHangThread", u"", text);
  EXPECT_EQ(std::u16string(text), u"MAIN");
  EXPECT_EQ(ReadSettingInt(u"Software", u"LastHangCmd", 0), 9003);
  ReadSettingString(u"Errors", u"MAR", u"", text);
  EXPECT_EQ(std::u16string(text), u"2-1a3c");
  char16_t waits[260];
  FormatThreadWaits(waits);
  ReadSettingString(u"Errors", u"twait", u"", text);
  EXPECT_EQ(std::u16string(text), std::u16string(waits));
  EXPECT_NE(std::u16string(text).find(u"-22f0"), std::u16string::npos);
  EndThreadWait(0x22f0);
  SetLockOwner(2, 0);

  g_now += 10000;  // still hung: nothing more
  watchdog.CheckSlots();
  EXPECT_EQ(g_dumps, 1);

  watchdog.Heartbeat(slot);  // the thread answers again
  watchdog.CheckSlots();
  EXPECT_EQ(ReadBytes(HangDump()), "<missing>");

  g_now += 4000;  // a second stall is recorded again
  watchdog.CheckSlots();
  EXPECT_EQ(g_dumps, 2);

  watchdog.Release(slot);  // nothing is watched any more
  watchdog.CheckSlots();
  EXPECT_EQ(ReadBytes(HangDump()), "<missing>");
  g_now += 10000;
  watchdog.CheckSlots();
  EXPECT_EQ(g_dumps, 2);
  SetMainActivity(kActivityStartup);
}

TEST_F(HangWatchdogTest, TheWatchdogThreadNoticesAStallOnItsOwn) {
  LHangWatchdog watchdog;
  ASSERT_TRUE(watchdog.Start(kThreadPriorityIdle));
  ASSERT_EQ(watchdog.WatchMainThread(), 0);
  g_now += 60000;
  // An idle-priority thread may wait long for a processor on a busy machine.
  for (int i = 0; i < 30000 && g_dumps == 0; ++i) PlatformSleep(10);
  EXPECT_EQ(g_dumps, 1);
  watchdog.Release(0);
  watchdog.StopAndWait(kWaitInfinite);
}
