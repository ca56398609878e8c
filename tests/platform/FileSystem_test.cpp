/*
 * Checks file information, times, moving, copying, folder listing and the atomic replacement of a
 * file. The tests prepare files, links, modes and times mostly with plain POSIX calls, let one
 * platform function act on them, and judge it by the bytes, names, modes and times left on disk.
 * The atomic tests follow one order: Begin with the target's path, writing through handle(), then
 * Commit, which is the step that changes the target. Several compare the whole list of names in
 * the folder, so a leftover temporary file fails them.
 */
#include "platform/FileSystem.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "platform/AtomicFile.h"

namespace {

// Sets access and modification time alike, in whole seconds, so that later comparisons can be
// exact. A failed ASSERT here leaves only this helper, and the calling test goes on.
void SetModificationTime(const std::string& path, time_t seconds) {
  struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// A missing file gives -1, which equals none of the times the tests set.
time_t ModificationTime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

TEST(FileSystem, InfoTellsKindsWithoutFollowingLinks) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), "12345");
  SetModificationTime(folder.Native("f"), 1000000000);
  ASSERT_EQ(symlink("f", folder.Native("link").c_str()), 0);
  LFileInfo info;
  ASSERT_TRUE(PlatformGetFileInfo(folder.Path("f").c_str(), &info));
  EXPECT_EQ(info.kind, kFileKindFile);
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(FileTimeToUnixSeconds(info.writeTime), 1000000000);
  EXPECT_NE(info.creationTime.ticks, 0u);  // birth time, or the write time where none is kept
  ASSERT_TRUE(PlatformGetFileInfo(folder.Path("link").c_str(), &info));
  EXPECT_EQ(info.kind, kFileKindSymlink);
  ASSERT_TRUE(PlatformGetFileInfoFollow(folder.Path("link").c_str(), &info));
  EXPECT_EQ(info.kind, kFileKindFile);
  EXPECT_FALSE(PlatformGetFileInfo(folder.Path("none").c_str(), &info));
  // The same struct held kFileKindFile from the call before, so this shows that a failed call
  // overwrites the kind and leaves no stale answer.
  EXPECT_EQ(info.kind, kFileKindNone);
  EXPECT_EQ(GetLastFileError(), kFileErrorNotFound);
}

TEST(FileSystem, FileTimesConvertAtTheUnixEpoch) {
  // File times count steps of 100 nanoseconds from the start of 1601. From there to 1970 are
  // 11,644,473,600 seconds, times 10,000,000 steps each. The next line adds one day, 86,400
  // seconds.
  EXPECT_EQ(UnixSecondsToFileTime(0).ticks, 116444736000000000ULL);
  EXPECT_EQ(FileTimeToUnixSeconds(LFileTime{116444736000000000ULL + 10000000ULL * 86400}), 86400);
}

TEST(FileSystem, MoveReplacesAndCrossesFileSystems) {
  ScratchFolder folder;
  WriteBytes(folder.Native("a"), "new");
  WriteBytes(folder.Native("b"), "old");
  ASSERT_TRUE(PlatformMoveFile(folder.Path("a").c_str(), folder.Path("b").c_str()));
  EXPECT_EQ(ReadBytes(folder.Native("b")), "new");
  EXPECT_FALSE(Exists(folder.Native("a")));

  // /dev/shm is a memory file system, another than the build tree's.
  char shm[] = "/dev/shm/roduvido-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the path has to be a writable array.
  if (!mkdtemp(shm)) GTEST_SKIP() << "no /dev/shm";
  struct stat here, there;
  stat(folder.Native().c_str(), &here);
  stat(shm, &there);
  // A rename cannot cross from one device to another, so the move has to copy and then remove the
  // source. With equal device numbers that path would not be exercised.
  if (here.st_dev == there.st_dev) {
    rmdir(shm);
    GTEST_SKIP() << "one file system only";
  }
  // An old time is set so that a copy which failed to carry it over would show the present time
  // instead.
  SetModificationTime(folder.Native("b"), 1200000000);
  std::string target = std::string(shm) + "/moved";
  EXPECT_TRUE(PlatformMoveFile(folder.Path("b").c_str(), U16(target).c_str()));
  EXPECT_EQ(ReadBytes(target), "new");
  EXPECT_EQ(ModificationTime(target), 1200000000);
  EXPECT_FALSE(Exists(folder.Native("b")));
  // rmdir removes only empty folders, and this one lies outside the scratch folder, so the file
  // has to be taken away here first.
  unlink(target.c_str());
  rmdir(shm);
}

TEST(FileSystem, CopyKeepsTimeAndRefusesItself) {
  ScratchFolder folder;
  WriteBytes(folder.Native("a"), "content");
  SetModificationTime(folder.Native("a"), 1300000000);
  // The old content has 24 bytes and the new one 7, so a copy that did not shorten the target
  // would leave a visible tail.
  WriteBytes(folder.Native("b"), "older and longer content");
  ASSERT_TRUE(PlatformCopyFile(folder.Path("a").c_str(), folder.Path("b").c_str(), false));
  EXPECT_EQ(ReadBytes(folder.Native("b")), "content");
  EXPECT_EQ(ModificationTime(folder.Native("b")), 1300000000);
  // The last argument forbids replacing, and "b" exists from the copy before.
  EXPECT_FALSE(PlatformCopyFile(folder.Path("a").c_str(), folder.Path("b").c_str(), true));
  EXPECT_EQ(GetLastFileError(), kFileErrorExists);
  // Onto itself, also through a link: refused, and the file stays whole.
  ASSERT_EQ(symlink("a", folder.Native("alias").c_str()), 0);
  // The alias leads back to the source. Emptying the target before reading would destroy the only
  // copy, so the two must be recognised as one file although their paths differ.
  EXPECT_FALSE(PlatformCopyFile(folder.Path("a").c_str(), folder.Path("alias").c_str(), false));
  EXPECT_EQ(ReadBytes(folder.Native("a")), "content");
  EXPECT_EQ(FolderNames(folder.Native()), (std::vector<std::string>{"a", "alias", "b"}));
}

TEST(FileSystem, FolderReaderListsEntriesAndRefusesLinkedFolders) {
  ScratchFolder folder;
  mkdir(folder.Native("sub").c_str(), 0700);
  WriteBytes(folder.Native("sub/x"), "1");
  ASSERT_EQ(symlink(folder.Native("sub").c_str(), folder.Native("linked").c_str()), 0);
  LFolderReader reader;
  ASSERT_TRUE(reader.Open(folder.Path().c_str()));
  std::vector<std::pair<std::u16string, LFileKind>> seen;
  LFolderEntry entry;
  while (reader.Next(&entry)) seen.emplace_back(entry.name, entry.info.kind);
  // Folders are listed in no particular order, so the entries are sorted before they are compared
  // by position.
  std::sort(seen.begin(), seen.end());
  // Two entries mean that "." and ".." are left out and that "sub/x" is not reported: the reader
  // stays on one level.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(std::u16string(u"linked"), kFileKindSymlink));
  EXPECT_EQ(seen[1], std::make_pair(std::u16string(u"sub"), kFileKindFolder));
  LFolderReader throughLink;
  EXPECT_FALSE(throughLink.Open(folder.Path("linked").c_str()));
}

TEST(AtomicFile, ReplacesWholeOrNotAtAll) {
  ScratchFolder folder;
  WriteBytes(folder.Native("settings"), "old");
  // This mode is looked for again after Commit. The replacement is a new file, so the mode has to
  // be carried over to it.
  chmod(folder.Native("settings").c_str(), 0640);
  {
    // The inner block ends the object's life before the checks that follow it, so that its
    // destructor does the dropping.
    LPlatformAtomicFile file;
    ASSERT_TRUE(file.Begin(folder.Path("settings").c_str()));
    uint64_t done;
    PlatformWriteFile(file.handle(), "half", 4, &done);
    // Dropped without Commit: the old file stays and no new file is left.
  }
  EXPECT_EQ(ReadBytes(folder.Native("settings")), "old");
  EXPECT_EQ(FolderNames(folder.Native()), std::vector<std::string>{"settings"});

  LPlatformAtomicFile file;
  ASSERT_TRUE(file.Begin(folder.Path("settings").c_str()));
  uint64_t done;
  PlatformWriteFile(file.handle(), "new", 3, &done);
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadBytes(folder.Native("settings")), "new");
  struct stat st;
  stat(folder.Native("settings").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(FolderNames(folder.Native()), std::vector<std::string>{"settings"});
}

TEST(AtomicFile, WritesThroughALinkAndKeepsTheLink) {
  ScratchFolder folder;
  mkdir(folder.Native("real").c_str(), 0700);
  WriteBytes(folder.Native("real/file"), "old");
  ASSERT_EQ(symlink("real/file", folder.Native("link").c_str()), 0);
  LPlatformAtomicFile file;
  ASSERT_TRUE(file.Begin(folder.Path("link").c_str()));
  uint64_t done;
  PlatformWriteFile(file.handle(), "new", 3, &done);
  ASSERT_TRUE(file.Commit());
  struct stat st;
  // lstat looks at the link itself, where stat would follow it. Replacing the name "link" directly
  // would have turned it into a plain file and left "real/file" old.
  ASSERT_EQ(lstat(folder.Native("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadBytes(folder.Native("real/file")), "new");
}

TEST(AtomicFile, StaleNewFilesOfTheSameProcessIdNeverUseUpTheNames) {
  // A program in its own PID namespace gets the same id every run: the new
  // files of its killed runs carry the names a run would try first.
  ScratchFolder folder;
  std::vector<std::string> names = {"f"};
  // With process id 4711 these are ".~rdv4711-0.tmp" to ".~rdv4711-199.tmp". Using the test's own
  // id makes them collide with the names Begin would pick.
  for (int n = 0; n < 200; ++n) names.push_back(".~rdv" + std::to_string(getpid()) + "-" + std::to_string(n) + ".tmp");
  for (const std::string& name : names) WriteBytes(folder.Native(name), "stale");
  LPlatformAtomicFile file;
  ASSERT_TRUE(file.Begin(folder.Path("f").c_str()));
  uint64_t done;
  PlatformWriteFile(file.handle(), "new", 3, &done);
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadBytes(folder.Native("f")), "new");
  std::sort(names.begin(), names.end());
  // The same 201 names remain: the save took none of the stale files away, and its own new file
  // has gone into "f".
  EXPECT_EQ(FolderNames(folder.Native()), names);
  // Only the next save's clean-up takes them away, all of them.
  EXPECT_EQ(RemoveStaleAtomicFiles(folder.Path("f").c_str()), 200);
  EXPECT_EQ(FolderNames(folder.Native()), std::vector<std::string>{"f"});
}

TEST(AtomicFile, CommitWaitsWhileTheTargetIsHeld) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), "old");
  // The handle shares reading only, so the target may not be replaced while it is open.
  LFileHandle held = PlatformCreateFile(folder.Path("f").c_str(), kFileAccessRead, kFileShareRead, kFileOpenExisting);
  LPlatformAtomicFile file;
  ASSERT_TRUE(file.Begin(folder.Path("f").c_str()));
  uint64_t done;
  PlatformWriteFile(file.handle(), "new", 3, &done);
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(GetLastFileError(), kFileErrorSharingViolation);
  PlatformCloseFile(held);
  // A refused Commit keeps the new file and its content, so it can simply be called again without
  // a new Begin or another write.
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(ReadBytes(folder.Native("f")), "new");
}

}  // namespace
