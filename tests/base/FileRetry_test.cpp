/*
 * Tests the retry schedule for opening, moving and deleting files that another handle holds. Most
 * of the schedule is checked on a fake clock: FakeClock puts RecordSleep in place of the real
 * sleep, and the waits asked for collect in the shared vector sleeps. Two further tests use real
 * time, with a thread that closes the holding handle after a short delay.
 */
#include "base/files/FileRetry.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "platform/FileSystem.h"

namespace {

// The sleep hook is a plain function pointer and can't carry state, so the recorded waits live at
// namespace scope.
std::vector<uint32_t> sleeps;
void RecordSleep(uint32_t ms) { sleeps.push_back(ms); }

// Runs the schedule on a fake clock: waits are recorded, never slept.
class FakeClock {
 public:
  FakeClock() {
    sleeps.clear();
    SetRetrySleepForTesting(&RecordSleep);
  }
  // The hook is global, so it has to be taken out again; otherwise the real-time tests below would
  // not wait at all.
  ~FakeClock() { SetRetrySleepForTesting(nullptr); }
};

LFileHandle HoldExclusively(const std::u16string& path) {
  return PlatformCreateFile(path.c_str(), kFileAccessRead | kFileAccessWrite, kFileShareNone, kFileOpenExisting);
}

TEST(FileRetry, WaitsDoubleWithinTheBudgetOnlyOnSharingViolations) {
  ScratchFolder folder;
  WriteBytes(folder.Native("held"), "x");
  LFileHandle held = HoldExclusively(folder.Path("held"));
  ASSERT_NE(held, kInvalidFileHandle);
  // Each wait doubles the one before, and a wait that would pass the time-out is not begun. For
  // 1000 the six waits add up to 504 ms, and a further 512 would make 1016. Time-outs of 0 and 1
  // leave no room for a wait, so the call fails after trying without sleeping.
  struct Case {
    uint32_t timeout;
    std::vector<uint32_t> waits;
  } cases[] = {
      {1000, {8, 16, 32, 64, 128, 256}},
      {3000, {24, 48, 96, 192, 384, 768}},
      {5000, {40, 80, 160, 320, 640, 1280}},
      {60000, {469, 938, 1876, 3752, 7504, 15008, 30016}},
      {0, {}},
      {1, {}},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    EXPECT_EQ(CreateFileRetrying(folder.Path("held").c_str(), kFileAccessRead, kFileShareRead, kFileOpenExisting,
                                 c.timeout),
              kInvalidFileHandle);
    EXPECT_EQ(GetLastFileError(), kFileErrorSharingViolation);
    EXPECT_EQ(sleeps, c.waits) << "time-out " << c.timeout;
  }
  PlatformCloseFile(held);
}

TEST(FileRetry, OtherErrorsFailAtOnce) {
  ScratchFolder folder;
  FakeClock clock;
  EXPECT_EQ(CreateFileRetrying(folder.Path("missing").c_str(), kFileAccessRead, kFileShareRead, kFileOpenExisting, 1000),
            kInvalidFileHandle);
  EXPECT_EQ(GetLastFileError(), kFileErrorNotFound);
  EXPECT_FALSE(DeleteFileRetrying(folder.Path("missing").c_str(), 1000));
  EXPECT_FALSE(MoveFileRetrying(folder.Path("no/folder").c_str(), folder.Path("x").c_str(), 1000));
  EXPECT_TRUE(sleeps.empty());
}

// With the real clock: a file held for 300 ms is had within 1000 ms but not
// within 200 ms.
TEST(FileRetry, RealWaitOutlastsAShortHold) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), "x");
  for (uint32_t timeout : {200u, 1000u}) {
    LFileHandle held = HoldExclusively(folder.Path("f"));
    ASSERT_NE(held, kInvalidFileHandle);
    std::thread release([held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      PlatformCloseFile(held);
    });
    LFileHandle got =
        CreateFileRetrying(folder.Path("f").c_str(), kFileAccessRead, kFileShareRead, kFileOpenExisting, timeout);
    // The join comes before the next round, which needs the file free to hold it again. At 200 ms
    // the call gives up while the thread is still holding it.
    release.join();
    // With 1000 ms the tries come about 8, 24, 56, 120, 248 and 504 ms after the first, so the
    // last one finds the file released.
    EXPECT_EQ(got != kInvalidFileHandle, timeout == 1000u) << timeout;
    if (got != kInvalidFileHandle) PlatformCloseFile(got);
  }
}

TEST(FileRetry, DeleteAndMoveWaitForTheHolder) {
  ScratchFolder folder;
  WriteBytes(folder.Native("a"), "new");
  WriteBytes(folder.Native("b"), "old");
  // The holder shares reading but not deleting, so b can't be replaced until the thread closes
  // this handle.
  LFileHandle held = PlatformCreateFile(folder.Path("b").c_str(), kFileAccessRead, kFileShareRead, kFileOpenExisting);
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PlatformCloseFile(held);
  });
  EXPECT_TRUE(MoveFileRetrying(folder.Path("a").c_str(), folder.Path("b").c_str(), 1000));
  release.join();
  EXPECT_EQ(ReadBytes(folder.Native("b")), "new");
  EXPECT_TRUE(DeleteFileRetrying(folder.Path("b").c_str(), 1000));
  EXPECT_FALSE(Exists(folder.Native("b")));
}

}  // namespace
