/*
 * Checks which opens, deletions and renames are let through while other handles hold the same
 * file, within one process and between two, and then the open dispositions and plain reading and
 * writing. Each test makes its files in a scratch folder of its own and opens them with
 * PlatformCreateFile. A refusal shows as kInvalidFileHandle or false, and the reason is read from
 * GetLastFileError before another platform call is made. Handles have to be closed between steps,
 * because a forgotten one would change the outcome of the next open.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

namespace {

constexpr uint32_t R = kFileAccessRead;
constexpr uint32_t W = kFileAccessWrite;
constexpr uint32_t RW = kFileAccessRead | kFileAccessWrite;
constexpr uint32_t SR = kFileShareRead;
constexpr uint32_t SW = kFileShareWrite;
constexpr uint32_t SRW = kFileShareRead | kFileShareWrite;

// One row of the table: the first handle is opened and kept while the second open is tried on the
// same file, and secondOpens says whether that must succeed.
struct ShareCase {
  uint32_t firstAccess, firstShare, secondAccess, secondShare;
  bool secondOpens;
};

// Every open must allow what the other handle does, and must not deny what
// the other handle already does.
TEST(FileSharing, SecondOpenFollowsTheSharingRules) {
  // Both directions are checked for each pair. In the sixth row the newcomer only reads, which the
  // holder shares, but its own share mask lacks writing, which the holder has, so it is refused.
  // The seventh row adds write sharing to the newcomer and nothing else, and it opens.
  const ShareCase cases[] = {
      {R, SR, R, SR, true},      // readers sharing reading
      {R, SR, RW, SR, false},    // a writer where the reader shares no writing
      {R, SRW, RW, SRW, true},   // everything shared
      {RW, kFileShareNone, R, SRW, false},  // the holder shares nothing
      {R, SRW, R, kFileShareNone, false},   // the newcomer denies the holder's reading
      {RW, SR, R, SR, false},    // the newcomer denies writing, which the holder does
      {RW, SR, R, SRW, true},
      {W, SW, W, SW, true},      // writers sharing writing, nobody reads
      {W, SW, R, SRW, false},    // the writer shares no reading
  };
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), "data");
  for (const ShareCase& c : cases) {
    LFileHandle first = PlatformCreateFile(folder.Path("f").c_str(), c.firstAccess, c.firstShare, kFileOpenExisting);
    ASSERT_NE(first, kInvalidFileHandle);
    LFileHandle second =
        PlatformCreateFile(folder.Path("f").c_str(), c.secondAccess, c.secondShare, kFileOpenExisting);
    // The masks go into the message because a failure inside the loop would not tell which row it
    // came from.
    EXPECT_EQ(second != kInvalidFileHandle, c.secondOpens)
        << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
    if (second == kInvalidFileHandle) EXPECT_EQ(GetLastFileError(), kFileErrorSharingViolation);
    else PlatformCloseFile(second);
    // The next row must start with no handle on the file, or this one would take part in its
    // outcome.
    PlatformCloseFile(first);
  }
}

TEST(FileSharing, RefusedCreateAlwaysLeavesTheHeldFileWhole) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), "keep me");
  LFileHandle held = PlatformCreateFile(folder.Path("f").c_str(), R, SR, kFileOpenExisting);
  ASSERT_NE(held, kInvalidFileHandle);
  // Refused twice over: the holder shares no writing, and the newcomer would deny the holder's
  // reading. The sharing check has to come before the truncation that kFileCreateAlways brings, or
  // the content would be lost although the open fails.
  EXPECT_EQ(PlatformCreateFile(folder.Path("f").c_str(), RW, kFileShareNone, kFileCreateAlways), kInvalidFileHandle);
  EXPECT_EQ(ReadBytes(folder.Native("f")), "keep me");
  PlatformCloseFile(held);
  // The same call with nobody holding the file does empty it, which shows that the refusal above
  // was what saved the content.
  LFileHandle truncated = PlatformCreateFile(folder.Path("f").c_str(), RW, kFileShareNone, kFileCreateAlways);
  ASSERT_NE(truncated, kInvalidFileHandle);
  PlatformCloseFile(truncated);
  EXPECT_EQ(ReadBytes(folder.Native("f")), "");
}

TEST(FileSharing, DeleteAndRenameWaitForHandlesThatDenyDeletion) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), "x");
  // Reading and writing are shared but deletion is not. That is enough to stop both the deletion
  // and the rename, since each takes the name away from the file.
  LFileHandle held = PlatformCreateFile(folder.Path("f").c_str(), R, SRW, kFileOpenExisting);
  EXPECT_FALSE(PlatformDeleteFile(folder.Path("f").c_str()));
  EXPECT_EQ(GetLastFileError(), kFileErrorSharingViolation);
  EXPECT_FALSE(PlatformMoveFile(folder.Path("f").c_str(), folder.Path("g").c_str()));
  EXPECT_EQ(GetLastFileError(), kFileErrorSharingViolation);
  PlatformCloseFile(held);

  // The only difference from the first handle is kFileShareDelete, and with it the name can go
  // while the handle is still open.
  held = PlatformCreateFile(folder.Path("f").c_str(), R, SRW | kFileShareDelete, kFileOpenExisting);
  EXPECT_TRUE(PlatformDeleteFile(folder.Path("f").c_str()));
  PlatformCloseFile(held);
}

// The rules hold between processes, not only between handles of one.
TEST(FileSharing, HandleOfAnotherProcessCountsAndDiesWithIt) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), "x");
  // One pipe tells the parent that the child holds the file, the other tells the child that it may
  // end. Without them the parent could try its open too early or too late.
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LFileHandle held = PlatformCreateFile(folder.Path("f").c_str(), RW, kFileShareNone, kFileOpenExisting);
    // The child cannot fail the test itself, so it sends the result of its open and the parent
    // asserts on it.
    char c = held != kInvalidFileHandle ? 'y' : 'n';
    (void)!write(toParent[1], &c, 1);
    (void)!read(toChild[0], &c, 1);
    // Leaves without PlatformCloseFile on purpose: the end of the process has to release the
    // handle.
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // The newcomer shares everything, so the refusal comes from the child's handle, which shares
  // nothing.
  EXPECT_EQ(PlatformCreateFile(folder.Path("f").c_str(), R, SRW, kFileOpenExisting), kInvalidFileHandle);
  EXPECT_EQ(GetLastFileError(), kFileErrorSharingViolation);
  (void)!write(toChild[1], &c, 1);
  int status;
  // The release happens as the child ends, so the open below must wait for that or it would race
  // with it.
  waitpid(child, &status, 0);
  LFileHandle after = PlatformCreateFile(folder.Path("f").c_str(), R, SRW, kFileOpenExisting);
  EXPECT_NE(after, kInvalidFileHandle);
  PlatformCloseFile(after);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

TEST(FileSharing, DeleteOnCloseRemovesTheNameAndFreesItForTheNextClaimer) {
  ScratchFolder folder;
  const std::u16string lock = folder.Path("t.lck");
  LFileHandle first = PlatformCreateFile(lock.c_str(), W, kFileShareNone, kFileCreateAlways, kFileOpenDeleteOnClose);
  ASSERT_NE(first, kInvalidFileHandle);
  // Even a claimer that asks for the same access is refused, so only one can own the lock name at
  // a time.
  EXPECT_EQ(PlatformCreateFile(lock.c_str(), W, kFileShareNone, kFileCreateAlways, kFileOpenDeleteOnClose),
            kInvalidFileHandle);
  EXPECT_EQ(GetLastFileError(), kFileErrorSharingViolation);
  PlatformCloseFile(first);
  EXPECT_FALSE(Exists(folder.Native("t.lck")));
  LFileHandle second = PlatformCreateFile(lock.c_str(), W, kFileShareNone, kFileCreateAlways, kFileOpenDeleteOnClose);
  EXPECT_NE(second, kInvalidFileHandle);
  PlatformCloseFile(second);
}

TEST(FileOpen, DispositionsAndRefusals) {
  ScratchFolder folder;
  const std::u16string f = folder.Path("f");
  EXPECT_EQ(PlatformCreateFile(f.c_str(), R, SR, kFileOpenExisting), kInvalidFileHandle);
  EXPECT_EQ(GetLastFileError(), kFileErrorNotFound);
  LFileHandle made = PlatformCreateFile(f.c_str(), RW, SR, kFileCreateNew);
  ASSERT_NE(made, kInvalidFileHandle);
  PlatformCloseFile(made);
  // The first handle is closed by now, so it is the existing name that is refused and not a
  // sharing conflict; the error code tells the two apart.
  EXPECT_EQ(PlatformCreateFile(f.c_str(), RW, SR, kFileCreateNew), kInvalidFileHandle);
  EXPECT_EQ(GetLastFileError(), kFileErrorAlreadyExists);
  // A folder is no file.
  EXPECT_EQ(PlatformCreateFile(folder.Path().c_str(), R, SR, kFileOpenExisting), kInvalidFileHandle);
  EXPECT_EQ(GetLastFileError(), kFileErrorAccessDenied);
  // A named pipe would block a reader: refused without waiting.
  ASSERT_EQ(mkfifo(folder.Native("pipe").c_str(), 0600), 0);
  EXPECT_EQ(PlatformCreateFile(folder.Path("pipe").c_str(), R, SR, kFileOpenExisting), kInvalidFileHandle);
  // No link is followed when asked not to.
  ASSERT_EQ(symlink(folder.Native("f").c_str(), folder.Native("link").c_str()), 0);
  // The target "f" exists and nobody holds it, so the refusal comes from the link and the flag.
  EXPECT_EQ(PlatformCreateFile(folder.Path("link").c_str(), R, SR, kFileOpenExisting, kFileOpenNoFollow),
            kInvalidFileHandle);
}

TEST(FileOpen, ReadWriteSeekAndSize) {
  ScratchFolder folder;
  LFileHandle f = PlatformCreateFile(folder.Path("f").c_str(), RW, kFileShareNone, kFileCreateAlways);
  ASSERT_NE(f, kInvalidFileHandle);
  uint64_t done = 0;
  ASSERT_TRUE(PlatformWriteFile(f, "hello world", 11, &done));
  EXPECT_EQ(done, 11u);
  uint64_t position = 0;
  // Five bytes back from the end of eleven is position 6, the "w". The read then gets the five
  // bytes that are left, though the buffer has room for 16.
  ASSERT_TRUE(PlatformSeekFile(f, -5, kSeekEnd, &position));
  EXPECT_EQ(position, 6u);
  char buffer[16] = {};
  ASSERT_TRUE(PlatformReadFile(f, buffer, sizeof buffer, &done));
  EXPECT_EQ(done, 5u);  // a short read at the end of the file is no error
  EXPECT_EQ(std::string(buffer, 5), "world");
  // Takes an explicit offset: the read before left the position at the end of the file, yet the
  // "J" replaces the "h" at offset 0.
  ASSERT_TRUE(PlatformWriteFileAt(f, "J", 1, 0, &done));
  ASSERT_TRUE(PlatformReadFileAt(f, buffer, 5, 0, &done));
  EXPECT_EQ(std::string(buffer, 5), "Jello");
  ASSERT_TRUE(PlatformSetFileSize(f, 3));
  uint64_t size = 0;
  ASSERT_TRUE(PlatformGetFileSizeOf(f, &size));
  EXPECT_EQ(size, 3u);
  EXPECT_TRUE(PlatformFlushFile(f));
  EXPECT_TRUE(PlatformCloseFile(f));
}

}  // namespace
