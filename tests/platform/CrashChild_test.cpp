// The child a crash handler starts: fed its block, drained, waited for.
#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "platform/CrashChild.h"

TEST(CrashChild, TheChildGetsTheBlockAndItsExitStatusComesBack) {
  ScratchFolder folder;
  // head stops after exactly five bytes, so the file holds just the block; the echo leaves output
  // on stdout for the parent to drain.
  std::u16string script = U16("head -c 5 > '" + folder.Native("got") + "'; echo noise; exit 7");
  const char16_t* arguments[] = {u"/bin/sh", u"-c", script.c_str(), nullptr};
  ASSERT_TRUE(PlatformPrepareCrashChild(arguments));
  EXPECT_EQ(PlatformRunCrashChild("hello", 5, 60000), 7);
  EXPECT_EQ(ReadBytes(folder.Native("got")), "hello");
}

TEST(CrashChild, ASilentChildIsEndedAndAMissingProgramFails) {
  const char16_t* sleeper[] = {u"/bin/sleep", u"600", nullptr};
  ASSERT_TRUE(PlatformPrepareCrashChild(sleeper));
  // The limit of 200 runs out long before the sleep does, and -1 stands for a child without an
  // exit status.
  EXPECT_EQ(PlatformRunCrashChild("x", 1, 200), -1);

  const char16_t* missing[] = {u"/nonexistent/program", nullptr};
  ASSERT_TRUE(PlatformPrepareCrashChild(missing));
  // 127 is the status shells give for a command that was not found.
  EXPECT_EQ(PlatformRunCrashChild("x", 1, 60000), 127);
}
