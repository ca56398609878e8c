// The store between processes: a child's write is seen by the parent's next
// read, and a writer killed at any moment leaves a whole value behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "ChildProcesses.h"
#include "ScopedKeyStore.h"
#include "app/Settings.h"

namespace {

// Real child processes work on the parent's scratch store, because calls within one process cannot
// show what another one sees or what a kill leaves. One test alternates child writes with parent
// reads; the other kills a looping writer at staggered moments and inspects the value.
TEST(SettingsProcesses, ChildWritesAreSeenByTheParent) {
  ScopedKeyStore store;
  WriteSettingInt(u"Proc", u"Value", 1);
  EXPECT_EQ(ReadSettingInt(u"Proc", u"Value", 0), 1);
  for (int round = 2; round < 5; ++round) {
    ASSERT_TRUE(RunInChildProcesses(1, [round](int) { return WriteSettingInt(u"Proc", u"Value", round) == 0; }));
    EXPECT_EQ(ReadSettingInt(u"Proc", u"Value", 0), round);
  }
}

TEST(SettingsProcesses, AWriterKilledMidWriteLeavesAWholeValue) {
  ScopedKeyStore store;
  const size_t n = 100000;
  std::u16string initial(n, u'A');
  WriteSettingString(u"Proc", u"Big", initial.c_str());
  for (int round = 0; round < 12; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Two different fills, so a mix of two writes would show as two letters. The loop has no
      // exit: the child ends by the signal and does not return into the test runner.
      std::u16string b(n, u'B'), c(n, u'C');
      for (int i = 0;; ++i) WriteSettingString(u"Proc", u"Big", (i & 1 ? b : c).c_str());
    }
    // Pauses run from 2 to 12 ms in steps of 2, each used twice.
    timespec pause{0, (1 + round % 6) * 2000000L};
    nanosleep(&pause, nullptr);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    LStringW value;
    ASSERT_TRUE(ReadSettingStringAlloc(u"Proc", u"Big", u"", &value));
    std::u16string text(value.c_str());
    ASSERT_EQ(text.size(), n);
    // Any single letter passes, even A if the kill came before the first write finished.
    EXPECT_EQ(text.find_first_not_of(text[0]), std::u16string::npos) << "round " << round;
  }
  WriteSettingString(u"Proc", u"Big", u"after");
  char16_t out[260];
  EXPECT_TRUE(ReadSettingString(u"Proc", u"Big", u"", out));
  EXPECT_EQ(std::u16string(out), u"after");
}

}  // namespace
