/*
 * Checks the folder, trash and volume functions against the real file system. The folder and trash
 * tests steer the functions by setting TMPDIR, XDG_DATA_HOME or HOME before the call, and then
 * look at the returned text or at the disk itself. The volume test asks about a scratch folder and
 * a few fixed paths.
 */
#include "platform/KnownFolders.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "platform/Trash.h"
#include "platform/Volume.h"

namespace {

// Failure comes back as an empty string, so a caller can compare or test the text without a
// separate flag.
std::string TempFolder() {
  char16_t out[4096];
  if (!PlatformGetTempFolder(out, 4096)) return "";
  return U8(out);
}

TEST(KnownFolders, TempFolderIsPrivateAndOurs) {
  ScratchFolder folder;
  ScopedEnv tmp("TMPDIR", folder.Native());
  std::string temp = TempFolder();
  EXPECT_EQ(temp, folder.Native() + "/roduvido-" + std::to_string(geteuid()) + "/");
  struct stat st;
  // lstat does not follow links, so a symbolic link under this name would fail the directory check
  // below.
  ASSERT_EQ(lstat(temp.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(KnownFolders, TakenTempNameIsNeverUsed) {
  ScratchFolder folder;
  ScopedEnv tmp("TMPDIR", folder.Native());
  // The link's target is a real directory, so simply opening the name would work. The link has to
  // be noticed for the test to pass.
  mkdir(folder.Native("elsewhere").c_str(), 0777);
  std::string squatted = folder.Native("roduvido-" + std::to_string(geteuid()));
  ASSERT_EQ(symlink(folder.Native("elsewhere").c_str(), squatted.c_str()), 0);
  std::string temp = TempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_NE(temp, squatted + "/");
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test.
  EXPECT_EQ(temp.rfind(squatted + "-", 0), 0u) << temp;  // a fresh mkdtemp folder
  struct stat st;
  ASSERT_EQ(lstat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  rmdir(temp.c_str());
}

TEST(KnownFolders, UserDataHomeFollowsXdg) {
  char16_t out[4096];
  {
    ScopedEnv data("XDG_DATA_HOME", "/somewhere/data");
    ASSERT_TRUE(PlatformGetUserDataHome(out, 4096));
    EXPECT_EQ(U8(out), "/somewhere/data");
  }
  // A relative XDG_DATA_HOME counts as unset, so the answer is built from HOME.
  ScopedEnv relative("XDG_DATA_HOME", "relative/ignored");
  ScopedEnv home("HOME", "/home/someone");
  ASSERT_TRUE(PlatformGetUserDataHome(out, 4096));
  EXPECT_EQ(U8(out), "/home/someone/.local/share");
  EXPECT_FALSE(PlatformGetUserDataHome(out, 5));  // does not fit: refused, not cut
}

TEST(Trash, TrashedFilesCanBeRestoredAndNamesDoNotCollide) {
  ScratchFolder folder;
  ScopedEnv data("XDG_DATA_HOME", folder.Native("data"));
  // Trash and its files and info folders are not made here; the first move has to create them.
  mkdir(folder.Native("data").c_str(), 0700);
  WriteBytes(folder.Native("my file.txt"), "one");
  ASSERT_TRUE(PlatformMoveToTrash(folder.Path("my file.txt").c_str()));
  WriteBytes(folder.Native("my file.txt"), "two");
  ASSERT_TRUE(PlatformMoveToTrash(folder.Path("my file.txt").c_str()));
  EXPECT_FALSE(Exists(folder.Native("my file.txt")));
  const std::string trash = folder.Native("data/Trash");
  EXPECT_EQ(ReadBytes(trash + "/files/my file.txt"), "one");
  EXPECT_EQ(ReadBytes(trash + "/files/my file.txt.2"), "two");
  std::string info = ReadBytes(trash + "/info/my file.txt.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u);
  // The space is percent-encoded, and the newline in the pattern shows that the name ends its
  // line.
  EXPECT_NE(info.find("/my%20file.txt\n"), std::string::npos) << info;
  EXPECT_NE(info.find("\nDeletionDate="), std::string::npos);
  EXPECT_FALSE(PlatformMoveToTrash(folder.Path("missing").c_str()));
}

TEST(Volume, DriveTypeAndFreeSpace) {
  ScratchFolder folder;
  // None of these folders exists, so a real drive type shows that missing path parts do not stop
  // the lookup.
  LDriveType type = PlatformGetDriveType(folder.Path("not/yet/made").c_str());
  EXPECT_TRUE(type == kDriveFixed || type == kDriveRemovable || type == kDriveRamDisk || type == kDriveRemote);
  struct statfs shm;
  if (statfs("/dev/shm", &shm) == 0 && shm.f_type == 0x01021994) {  // tmpfs, where there is one
    EXPECT_EQ(PlatformGetDriveType(u"/dev/shm"), kDriveRamDisk);
  }
  EXPECT_EQ(PlatformGetDriveType(u"C:\\Videos"), kDriveNoRootDir);
  uint64_t bytes = 0;
  EXPECT_TRUE(PlatformGetFreeDiskSpace(folder.Path().c_str(), &bytes));
  EXPECT_GT(bytes, 0u);
}

}  // namespace
