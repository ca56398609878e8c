/*
 * Builds small real trees in a scratch folder, runs tree operations on them and looks at what is
 * left on disk. Native gives narrow paths for the POSIX calls that set up and inspect; Path gives
 * the same places as UTF-16 for the functions under test. MakeTree supplies the common shape,
 * whose files of 2 and 3 bytes explain the sizes of 5. Symbolic links, permissions, an open handle
 * and file ages are added where a test needs them.
 */
#include "base/files/DirectoryTree.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FileTestSink.h"
#include "ScratchFolder.h"
#include "platform/File.h"

namespace {

// Sets access and modification time to the given number of seconds ago. lutimes acts on a link
// itself, not on its target.
void Age(const std::string& path, int64_t seconds) {
  time_t when = time(nullptr) - seconds;
  struct timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(lutimes(path.c_str(), times), 0);
}

// a/ holding x, b/ holding y and an empty c/.
void MakeTree(const ScratchFolder& folder, const std::string& root) {
  mkdir(folder.Native(root).c_str(), 0755);
  mkdir(folder.Native(root + "/b").c_str(), 0755);
  mkdir(folder.Native(root + "/b/c").c_str(), 0755);
  WriteBytes(folder.Native(root + "/x"), "xx");
  WriteBytes(folder.Native(root + "/b/y"), "yyy");
}

TEST(DirectoryTree, CreateMakesMissingParents) {
  ScratchFolder folder;
  EXPECT_TRUE(CreateDirectoryTree(folder.Path("p/q/r").c_str()));
  struct stat st;
  EXPECT_EQ(stat(folder.Native("p/q/r").c_str(), &st), 0);
  EXPECT_FALSE(CreateDirectoryTree(folder.Path("p/q/r").c_str()));  // already there
}

TEST(DirectoryTree, SizeCountsLargeFilesInFull) {
  ScratchFolder folder;
  MakeTree(folder, "t");
  const std::string big = folder.Native("t/b/big");
  WriteBytes(big, "");
  // 5 GB does not fit in 32 bits; a size kept in 32 bits would come out as 1 GB.
  ASSERT_EQ(truncate(big.c_str(), 5LL << 30), 0);  // sparse: 5 GB without the disk space
  EXPECT_EQ(GetFolderSize(folder.Path("t").c_str()), (5ULL << 30) + 5);
  EXPECT_EQ(GetFolderSize(u""), 0u);
}

TEST(DirectoryTree, DeletionsNeverReachThroughLinks) {
  ScratchFolder folder;
  MakeTree(folder, "outside");
  MakeTree(folder, "t");
  ASSERT_EQ(symlink(folder.Native("outside").c_str(), folder.Native("t/b/link").c_str()), 0);
  // A loop back to the tree's own root: following it would count the same files again and again.
  ASSERT_EQ(symlink(folder.Native("t").c_str(), folder.Native("t/b/c/loop").c_str()), 0);
  EXPECT_EQ(GetFolderSize(folder.Path("t").c_str()), 5u);
  EXPECT_TRUE(DeleteDirectoryTree(folder.Path("t").c_str()));
  EXPECT_FALSE(Exists(folder.Native("t")));
  EXPECT_EQ(ReadBytes(folder.Native("outside/b/y")), "yyy");
}

TEST(DirectoryTree, FlavoursOfDeletion) {
  ScratchFolder folder;
  MakeTree(folder, "forced");
  chmod(folder.Native("forced/x").c_str(), 0400);
  // Removing y and c needs write permission on b, which 0500 withholds, so the forced form has to
  // restore it.
  chmod(folder.Native("forced/b").c_str(), 0500);
  EXPECT_TRUE(DeleteDirectoryTreeForced(folder.Path("forced").c_str()));
  EXPECT_FALSE(Exists(folder.Native("forced")));

  MakeTree(folder, "files");
  EXPECT_FALSE(DeleteFolderFiles(folder.Path("files").c_str()));  // b/ remains
  EXPECT_FALSE(Exists(folder.Native("files/x")));
  EXPECT_TRUE(Exists(folder.Native("files/b/y")));

  EXPECT_FALSE(DeleteDirectoryTreeRetrying(folder.Path("missing").c_str(), 1000));
  MakeTree(folder, "held");
  LFileHandle held =
      PlatformCreateFile(folder.Path("held/b/y").c_str(), kFileAccessRead, kFileShareRead, kFileOpenExisting);
  // No ASSERT may stand between here and join: leaving the test with the thread unjoined would end
  // the whole program.
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PlatformCloseFile(held);
  });
  EXPECT_TRUE(DeleteDirectoryTreeRetrying(folder.Path("held").c_str(), 1000));
  release.join();
  EXPECT_FALSE(Exists(folder.Native("held")));
}

TEST(DirectoryTree, CopyReplacesFilesAndNeverCopiesIntoItself) {
  ScratchFolder folder;
  MakeTree(folder, "src");
  mkdir(folder.Native("dst").c_str(), 0755);
  // Longer than the new content, so a copy that did not truncate would leave a tail.
  WriteBytes(folder.Native("dst/x"), "old and longer");
  EXPECT_TRUE(CopyDirectoryTree(folder.Path("src").c_str(), folder.Path("dst").c_str()));
  EXPECT_EQ(ReadBytes(folder.Native("dst/x")), "xx");
  EXPECT_EQ(ReadBytes(folder.Native("dst/b/y")), "yyy");
  EXPECT_TRUE(Exists(folder.Native("dst/b/c")));

  // Into a folder of its own, with a link loop inside: it ends.
  ASSERT_EQ(symlink(folder.Native("src").c_str(), folder.Native("src/b/loop").c_str()), 0);
  // The target lies inside the source. Its copy of b/c must not contain inner again, or the copy
  // would feed on its own output.
  CopyDirectoryTree(folder.Path("src").c_str(), folder.Path("src/b/c/inner").c_str());
  EXPECT_EQ(ReadBytes(folder.Native("src/b/c/inner/b/y")), "yyy");
  EXPECT_FALSE(Exists(folder.Native("src/b/c/inner/b/c/inner")));
  EXPECT_FALSE(CopyDirectoryTree(folder.Path("src/x").c_str(), folder.Path("other").c_str()));  // not a folder
  EXPECT_FALSE(Exists(folder.Native("other")));
}

TEST(DirectoryTree, DeleteOldFilesKeepsYoungFilesAndTheirFolders) {
  ScratchFolder folder;
  MakeTree(folder, "t");
  mkdir(folder.Native("t/old").c_str(), 0755);
  WriteBytes(folder.Native("t/old/o"), "o");
  Age(folder.Native("t/x"), 31 * 86400);
  Age(folder.Native("t/old/o"), 40 * 86400);
  Age(folder.Native("t/b/y"), 86400);  // yesterday
  FileTestSink sink;
  int32_t result = -1;
  // The limit is 30 days in seconds: x at 31 days and o at 40 go, y at one day stays. A folder
  // goes once it is empty, whether emptied here, like old, or empty before, like c.
  DeleteOldFilesInTree(&result, &sink, folder.Path("t").c_str(), 30 * 86400);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(Exists(folder.Native("t/x")));
  EXPECT_FALSE(Exists(folder.Native("t/old")));
  EXPECT_TRUE(Exists(folder.Native("t/b/y")));
  EXPECT_FALSE(Exists(folder.Native("t/b/c")));  // empty: removed
  ASSERT_FALSE(sink.texts.empty());
  EXPECT_EQ(sink.texts[0], std::make_pair(std::u16string(u"Please wait..."), 0));
  EXPECT_EQ(sink.texts[1].second, 1);  // a sub-folder reports one line lower
  EXPECT_DOUBLE_EQ(sink.progress.back(), 1.0);

  FileTestSink cancelling;
  cancelling.cancelAt = 1;
  // With limit 0 the day-old y would qualify, so its survival shows that the cancel took effect.
  // Results are 0 for done, 1 for cancelled and 2 for a missing folder.
  DeleteOldFilesInTree(&result, &cancelling, folder.Path("t").c_str(), 0);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(Exists(folder.Native("t/b/y")));
  DeleteOldFilesInTree(&result, &sink, folder.Path("missing").c_str(), 0);
  EXPECT_EQ(result, 2);
}

}  // namespace
