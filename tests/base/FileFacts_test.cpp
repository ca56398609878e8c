/*
 * Checks file queries, shortcut resolution, lock-file claims and the move to the trash against
 * real files. Each test sets up its files in a ScratchFolder through native byte paths (Native)
 * and hands the code under test the UTF-16 form of the same names (Path). What that code does to
 * the disk is then looked up through the native side again, so its own answers are not the only
 * evidence.
 */
#include "base/files/FileFacts.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "base/files/LockFile.h"
#include "base/text/Strings.h"

namespace {

TEST(FileFacts, SizesExistenceAndTimes) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), "");
  // truncate grows the file without writing 5 GiB of data. The size needs more than 32 bits: cut
  // to 32, it would read as 1 GiB.
  ASSERT_EQ(truncate(folder.Native("f").c_str(), 5LL << 30), 0);
  EXPECT_EQ(GetFileSizeByName(folder.Path("f").c_str()), 5ULL << 30);
  EXPECT_EQ(GetFileSizeByName(folder.Path("none").c_str()), 0u);
  EXPECT_TRUE(FileExists(folder.Path("f").c_str()));
  EXPECT_TRUE(FileExists(folder.Path().c_str()));  // folders count
  EXPECT_FALSE(FileExists(folder.Path("none").c_str()));

  ASSERT_TRUE(SetFileWriteTimeLocal(1234567890, folder.Path("f").c_str()));
  EXPECT_EQ(GetFileWriteTimeLocal(folder.Path("f").c_str()), 1234567890);
  EXPECT_NE(GetFileCreationTimeLocal(folder.Path("f").c_str()), 0);
  EXPECT_EQ(GetFileWriteTimeLocal(folder.Path("none").c_str()), 0);
  // A missing file is created empty with the time.
  ASSERT_TRUE(SetFileWriteTimeLocal(1000000000, folder.Path("made").c_str()));
  EXPECT_EQ(ReadBytes(folder.Native("made")), "");
  EXPECT_EQ(GetFileWriteTimeLocal(folder.Path("made").c_str()), 1000000000);

  LFileTime time;
  TimeTToFileTime(&time, 0);
  // Time 0 is not tick 0: the conversion adds this offset, and the way back has to take the same
  // amount off.
  EXPECT_EQ(time.ticks, 116444736000000000ULL);
  EXPECT_EQ(FileTimeToTimeT(time), 0);
}

TEST(FileFacts, InUseOnlyWhileAHandleDeniesWriting) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), "x");
  EXPECT_FALSE(IsFileInUse(folder.Path("f").c_str()));
  EXPECT_FALSE(IsFileInUse(folder.Path("none").c_str()));
  LFileHandle held = PlatformCreateFile(folder.Path("f").c_str(), kFileAccessRead, kFileShareRead, kFileOpenExisting);
  EXPECT_TRUE(IsFileInUse(folder.Path("f").c_str()));
  PlatformCloseFile(held);
  EXPECT_FALSE(IsFileInUseWaiting(folder.Path("f").c_str()));
}

TEST(FileFacts, ShortcutsAreSymbolicLinks) {
  ScratchFolder folder;
  WriteBytes(folder.Native("target"), "t");
  // The link holds a relative name, so it has to be resolved against the link's own folder, not
  // the current directory.
  ASSERT_EQ(symlink("target", folder.Native("link").c_str()), 0);
  char16_t out[kMaxPath];
  ASSERT_TRUE(ResolveShortcut(out, folder.Path("link").c_str()));
  char real[4096];
  ASSERT_NE(realpath(folder.Native("target").c_str(), real), nullptr);
  EXPECT_EQ(U8(out), real);
  // A plain file is no shortcut: the call fails and empties out, which still held the path from
  // the call before.
  EXPECT_FALSE(ResolveShortcut(out, folder.Path("target").c_str()));
  EXPECT_EQ(out[0], 0);
}

TEST(LockFile, ClaimsANameAcrossProcesses) {
  ScratchFolder folder;
  LFileHandle lock = kInvalidFileHandle;
  ASSERT_TRUE(ClaimLockFile(&lock, folder.Path("Temp3.wav").c_str()));
  EXPECT_NE(lock, kInvalidFileHandle);
  EXPECT_TRUE(Exists(folder.Native("Temp3.lck")));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LFileHandle other = kInvalidFileHandle;
    // _exit skips destructors and exit handlers, so the child does not tear down the folder its
    // parent still uses. Exit code 0 means the claim was refused.
    _exit(ClaimLockFile(&other, folder.Path("Temp3.wav").c_str()) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);  // the other process did not get it
  // Closing the handle also removes the lock file. The child has to be waited for first, or it
  // could find the name free.
  PlatformCloseFile(lock);
  EXPECT_FALSE(Exists(folder.Native("Temp3.lck")));

  LFileHandle other = kInvalidFileHandle;
  EXPECT_TRUE(ClaimLockFile(&other, folder.Path("noext").c_str()));
  EXPECT_TRUE(Exists(folder.Native("noext.lck")));
  // Just the last extension gives way to .lck, so a.b.c is locked as a.b.lck; a name without an
  // extension gets .lck added.
  EXPECT_TRUE(ClaimLockFile(&other, folder.Path("a.b.c").c_str()));  // the first lock is given back
  EXPECT_FALSE(Exists(folder.Native("noext.lck")));
  EXPECT_TRUE(Exists(folder.Native("a.b.lck")));
  PlatformCloseFile(other);
}

TEST(FileFacts, RecycleBinIsTheTrash) {
  ScratchFolder folder;
  ScopedEnv data("XDG_DATA_HOME", folder.Native());
  WriteBytes(folder.Native("gone"), "g");
  EXPECT_TRUE(MoveToRecycleBin(folder.Path("gone").c_str()));
  EXPECT_FALSE(Exists(folder.Native("gone")));
  EXPECT_EQ(ReadBytes(folder.Native("Trash/files/gone")), "g");
}

}  // namespace
