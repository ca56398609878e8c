// Emptying the trash: the home trash and the volume trashes named by the
// mount table go, links inside are not followed, and folders that are no
// trash of ours stay.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "platform/Trash.h"

namespace {

class TrashEmpty : public ::testing::Test {
 protected:
  void SetUp() override { SetTrashMountTableForTesting(mounts_.c_str()); }
  void TearDown() override { SetTrashMountTableForTesting(nullptr); }

  void MakeFolders(const std::string& path) {
    for (size_t i = folder_.Native().size() + 1; i <= path.size(); ++i) {
      if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
    }
  }

  ScratchFolder folder_;
  std::string mounts_ = folder_.Native("mounts");
};

TEST_F(TrashEmpty, EmptiesEveryTrashOfTheUserAndFollowsNoLink) {
  ScopedEnv data("XDG_DATA_HOME", folder_.Native("data"));
  mkdir(folder_.Native("data").c_str(), 0700);
  WriteBytes(folder_.Native("outside.txt"), "keep");
  MakeFolders(folder_.Native("tree/inner/deeper"));
  WriteBytes(folder_.Native("tree/inner/deeper/file"), "x");
  ASSERT_EQ(symlink(folder_.Native("outside.txt").c_str(), folder_.Native("tree/inner/link").c_str()), 0);
  ASSERT_EQ(symlink(folder_.Native().c_str(), folder_.Native("tree/up").c_str()), 0);
  WriteBytes(folder_.Native("note.txt"), "n");
  ASSERT_TRUE(PlatformMoveToTrash(folder_.Path("tree").c_str()));
  ASSERT_TRUE(PlatformMoveToTrash(folder_.Path("note.txt").c_str()));

  const std::string uid = std::to_string(getuid());
  // A volume with its own trash folder, one under a sticky shared ".Trash"
  // (its mount point has a blank, escaped in the table), and one whose
  // ".Trash" is not sticky, which is no trash.
  const std::string vol1 = folder_.Native("vol1"), vol2 = folder_.Native("vol 2"), vol3 = folder_.Native("vol3");
  MakeFolders(vol1 + "/.Trash-" + uid + "/files");
  MakeFolders(vol1 + "/.Trash-" + uid + "/info");
  WriteBytes(vol1 + "/.Trash-" + uid + "/files/a", "a");
  WriteBytes(vol1 + "/.Trash-" + uid + "/info/a.trashinfo", "[Trash Info]\n");
  MakeFolders(vol2 + "/.Trash/" + uid + "/files");
  chmod((vol2 + "/.Trash").c_str(), 01777);
  WriteBytes(vol2 + "/.Trash/" + uid + "/files/b", "b");
  MakeFolders(vol3 + "/.Trash/" + uid + "/files");
  WriteBytes(vol3 + "/.Trash/" + uid + "/files/c", "c");
  WriteBytes(mounts_, "/dev/sda1 " + vol1 + " ext4 rw 0 0\n/dev/sda2 " + folder_.Native("vol\\0402") +
                          " ext4 rw 0 0\n/dev/sda3 " + vol3 + " ext4 rw 0 0\nproc /proc/nonexistent proc rw 0 0\n");

  EXPECT_TRUE(PlatformEmptyTrash());
  EXPECT_TRUE(FolderNames(folder_.Native("data/Trash/files")).empty());
  EXPECT_TRUE(FolderNames(folder_.Native("data/Trash/info")).empty());
  EXPECT_EQ(ReadBytes(folder_.Native("outside.txt")), "keep");
  EXPECT_TRUE(Exists(folder_.Native("mounts")));
  EXPECT_TRUE(FolderNames(vol1 + "/.Trash-" + uid + "/files").empty());
  EXPECT_TRUE(FolderNames(vol1 + "/.Trash-" + uid + "/info").empty());
  EXPECT_TRUE(FolderNames(vol2 + "/.Trash/" + uid + "/files").empty());
  EXPECT_EQ(ReadBytes(vol3 + "/.Trash/" + uid + "/files/c"), "c");
}

TEST_F(TrashEmpty, NoTrashAnywhereIsNotAFailure) {
  ScopedEnv data("XDG_DATA_HOME", folder_.Native("nothing-here"));
  WriteBytes(mounts_, "");
  EXPECT_TRUE(PlatformEmptyTrash());
}

}  // namespace
