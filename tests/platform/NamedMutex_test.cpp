/*
 * Checks that the runtime folder is open to its owner alone, that object names become single
 * file-name parts, and that a named mutex has one holder at a time. The mutex tests open two
 * claims on one name, first within this process and then with a child process as the rival holder.
 * A claim is opened, tried, released and closed in that order, and skipping the release is what
 * makes the next holder see the lock as abandoned. The lock file outlives all claims, so each
 * mutex test unlinks it last.
 */
#include "platform/NamedMutex.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "ChildMode.h"
#include "Utf.h"
#include "platform/Pipe.h"
#include "platform/Process.h"
#include "platform/RuntimeFolder.h"

namespace {

// The process id keeps two test runs on one machine from meeting on the same lock.
std::u16string UniqueName(const char* what) {
  return U16("Global\\roduvido-test-" + std::string(what) + "-" + std::to_string(getpid()));
}

// Lock files stay when their mutex is closed; tests remove theirs.
void RemoveLockFile(const std::u16string& name) {
  char path[4096];
  if (PlatformRuntimeObjectPath(name.c_str(), ".lock", path, sizeof path)) unlink(path);
}

TEST(RuntimeFolder, IsPrivateAndNamesStayInside) {
  char folder[4096];
  ASSERT_TRUE(PlatformGetRuntimeFolder(folder, sizeof folder));
  struct stat st;
  ASSERT_EQ(lstat(folder, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());

  struct Case {
    const char16_t* name;
    const char* encoded;
  } cases[] = {
      {u"Global\\fmm_x", "Global%5Cfmm_x"},
      {u"../../etc/passwd", "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"},
      {u"a b%", "a%20b%25"},
      {u"é", "%C3%A9"},
      {u"QVXLSIRoduvido", "QVXLSIRoduvido"},
  };
  for (const auto& c : cases) {
    char out[256];
    ASSERT_TRUE(PlatformEncodeObjectName(c.name, out, sizeof out)) << c.encoded;
    EXPECT_STREQ(out, c.encoded);
  }
  // Eight bytes hold seven characters and the terminator, so the eleven letters below are refused
  // rather than cut. An empty name is refused whatever the room.
  char out[8];
  EXPECT_FALSE(PlatformEncodeObjectName(u"", out, sizeof out));
  EXPECT_FALSE(PlatformEncodeObjectName(u"toolongname", out, sizeof out));
}

TEST(NamedMutex, ClaimantsExcludeEachOtherAndReleaseCleanly) {
  std::u16string name = UniqueName("local");
  int first = PlatformOpenNamedMutex(name.c_str(), nullptr);
  int second = PlatformOpenNamedMutex(name.c_str(), nullptr);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  LNamedMutexTry got = PlatformTryLockNamedMutex(first);
  // Both results mean the lock is now held, so state left under this name does not fail the test.
  EXPECT_TRUE(got == kNamedMutexTaken || got == kNamedMutexAbandoned);
  EXPECT_EQ(PlatformTryLockNamedMutex(second), kNamedMutexBusy);
  PlatformReleaseNamedMutex(first);
  EXPECT_EQ(PlatformTryLockNamedMutex(second), kNamedMutexTaken);
  // Closing while held drops the lock as abandoned.
  PlatformCloseNamedMutex(second);
  // Abandoned still hands over the lock, which is why a release follows.
  EXPECT_EQ(PlatformTryLockNamedMutex(first), kNamedMutexAbandoned);
  PlatformReleaseNamedMutex(first);
  PlatformCloseNamedMutex(first);
  RemoveLockFile(name);
}

TEST(NamedMutex, HeldByAnotherProcessThenAbandonedByItsDeath) {
  std::u16string name = UniqueName("child");
  int inRead, inWrite, outRead, outWrite;
  ASSERT_TRUE(PlatformCreatePipe(&inRead, &inWrite, 0));
  ASSERT_TRUE(PlatformCreatePipe(&outRead, &outWrite, 0));
  std::u16string program = U16(TestProgramPath());
  std::u16string mode = u"hold-mutex";
  const char16_t* arguments[] = {program.c_str(), u"--test-child", mode.c_str(), name.c_str(), nullptr};
  LPlatformSpawn spawn;
  spawn.arguments = arguments;
  spawn.input = inRead;
  spawn.output = outWrite;
  PlatformHandle child = PlatformSpawnProcess(spawn, nullptr);
  ASSERT_NE(child, nullptr);
  // The child has its own copies of these ends. With the write end closed here, a child that dies
  // early ends the read below instead of leaving it to wait forever.
  PlatformClosePipe(inRead);
  PlatformClosePipe(outWrite);
  char held[5] = {};
  uint64_t got = 0;
  ASSERT_TRUE(PlatformReadPipe(outRead, held, 5, &got));
  // The array has no room for a terminator, so the text is built from the count.
  ASSERT_EQ(std::string(held, got), "held\n");

  int mine = PlatformOpenNamedMutex(name.c_str(), nullptr);
  ASSERT_GE(mine, 0);
  EXPECT_EQ(PlatformTryLockNamedMutex(mine), kNamedMutexBusy);

  ASSERT_TRUE(PlatformTerminateProcess(child, 1));
  // The child never releases the mutex; its death does. The try below must come after this wait,
  // or it could still find the lock busy.
  ASSERT_EQ(PlatformWaitForHandle(child, 20000), kPlatformWaitObject0);
  PlatformCloseHandle(child);
  EXPECT_EQ(PlatformTryLockNamedMutex(mine), kNamedMutexAbandoned);
  PlatformReleaseNamedMutex(mine);
  PlatformCloseNamedMutex(mine);
  PlatformClosePipe(inWrite);
  PlatformClosePipe(outRead);
  RemoveLockFile(name);
}

}  // namespace
