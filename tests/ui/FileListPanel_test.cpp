// The file list panel: the maximum count, single-file mode, drops in name
// order, files without a thumbnail, duplicates.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ElementDoubles.h"
#include "ScratchFolder.h"
#include "Xvfb.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/FileListPanel.h"

namespace {

using namespace element_test;

// Thumbnails for every file whose name does not start with "bad"; picks
// return what the test set.
class LTestFileList : public LFileListPanel {
 public:
  using LFileListPanel::LFileListPanel;
  // Leaving the thumbnail unallocated is how a failure is reported; the panel then has to drop the
  // file. The slash in the search ties "bad" to the start of the file name.
  void MakeThumbnail(LTileRecord* record, int32_t, int32_t) override {
    if (std::u16string(record->name).find(u"/bad") != std::u16string::npos) return;
    record->thumbnail.Allocate(LImageFormat(kPixelBgra32, 4, 4));
  }
  // An empty picked list answers false, as a picker that chose nothing.
  bool PickFiles(std::vector<std::u16string>* paths) override {
    *paths = picked;
    return !picked.empty();
  }
  bool PickFile(std::u16string* path) override {
    if (picked.empty()) return false;
    *path = picked.front();
    return true;
  }
  // Copies each 16-bit unit into a char, which is enough for the plain ASCII messages compared
  // here. The child id in front tells these bubbles from those marked "drop:".
  void ShowChildBubble(int32_t childId, const char16_t* text) override {
    bubbles.push_back(std::to_string(childId) + ":" + std::string(text, text + std::char_traits<char16_t>::length(text)));
  }
  void ShowBubble(const char16_t* text, int32_t, int32_t) override {
    bubbles.push_back("drop:" + std::string(text, text + std::char_traits<char16_t>::length(text)));
  }
  std::vector<std::u16string> picked;
  std::vector<std::string> bubbles;
};

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so tests run side by side do not delete each
    // other's files.
    folder = std::filesystem::temp_directory_path() /
             ("filelist_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "bad.png"})
      std::ofstream(folder / name) << "x";
    // The host gets its size before the panel is added, so the panel is created inside a host that
    // already has an area.
    LElementEvent resize{kEvHostResized, 800, 600, 2};
    host.HandleEvent(resize);
    panel = AddChildElement<LTestFileList>(&host, 30, {0, 0, 600, 400});
    ASSERT_NE(panel, nullptr);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::u16string Path(const char* name) { return (folder / name).u16string(); }
  // Asks through the request interface and not through a member: the request carries the vector's
  // address, and 8 is the size of that pointer, not of the vector.
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    LElementRequest get{0x10000B09, reinterpret_cast<uint64_t>(&names), 8, 2};
    panel->HandleRequest(get);
    return names;
  }

  std::filesystem::path folder;
  LTestHost host;
  LTestFileList* panel = nullptr;
};

TEST_F(FileListTest, TooManyChosenFilesShowTheMaximumAndAddNothing) {
  // Sets the maximum to 5, the number the message below repeats.
  panel->RequestInt(0x0E000B09, 5);
  panel->picked = {Path("a.png"), Path("b.png"), Path("c.png")};
  panel->AddFiles();
  ASSERT_EQ(Names().size(), 3u);
  // Three are present and four are chosen, 7 against a limit of 5, so the text offers 5 - 3 = 2.
  // The whole batch is refused, not cut to fit. Two of the four could never be added, so the count
  // is taken before the files are looked at.
  panel->picked = {Path("d.png"), Path("e.png"), Path("bad.png"), Path("x.png")};
  panel->AddFiles();
  EXPECT_EQ(Names().size(), 3u);
  ASSERT_EQ(panel->bubbles.size(), 1u);
  EXPECT_EQ(panel->bubbles[0],
            "200:Maximum number of files allowed: 5. Please add no more than 2 or remove some added files.");
}

TEST_F(FileListTest, DroppedFilesJoinInNameOrderWithoutDuplicatesOrMissingThumbnails) {
  LDroppedFileList drop;
  // Out of order on purpose. bad.png exists but gets no thumbnail; nothere.png would get one from
  // this double, so it has to be turned away because it does not exist.
  drop.paths = {Path("c.png"), Path("a.png"), Path("bad.png"), Path("b.png"), Path("nothere.png")};
  LElementEvent event{kEvFilesDropped, reinterpret_cast<uint64_t>(&drop), sizeof drop, 2};
  panel->HandleEvent(event);
  LDroppedFileList again;
  again.paths = {Path("a.png")};
  LElementEvent second{kEvFilesDropped, reinterpret_cast<uint64_t>(&again), sizeof again, 2};
  panel->HandleEvent(second);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{Path("a.png"), Path("b.png"), Path("c.png")}));
  EXPECT_TRUE(panel->bubbles.empty());
  // Two drops leave two 220 notifications, although the second added nothing.
  EXPECT_EQ(host.notifications, (std::vector<std::string>{"30:220", "30:220"}));
}

TEST_F(FileListTest, SingleFileModeReplacesAndRefusesTwo) {
  // A maximum of 1 switches the panel to single-file mode, where a new file replaces the old one
  // and the limit does not block it.
  panel->RequestInt(0x0E000B09, 1);
  LDroppedFileList one;
  one.paths = {Path("a.png")};
  panel->DropFiles(one);
  LDroppedFileList two;
  two.paths = {Path("b.png"), Path("c.png")};
  // Refused as a whole, so a.png stays until the next drop and no notification is sent.
  panel->DropFiles(two);
  EXPECT_EQ(panel->bubbles, std::vector<std::string>{"200:You are not allowed to add more than 1 file."});
  LDroppedFileList other;
  other.paths = {Path("d.png")};
  panel->DropFiles(other);
  EXPECT_EQ(Names(), std::vector<std::u16string>{Path("d.png")});
  // The two accepted drops give 221 and then 220 each; the refused one between them gives none.
  EXPECT_EQ(host.notifications, (std::vector<std::string>{"30:221", "30:220", "30:221", "30:220"}));
  panel->OnNotify(kFileListDelete, 0, nullptr);
  EXPECT_TRUE(Names().empty()) << "Delete clears in single-file mode";
}

TEST_F(FileListTest, TheHintShowsOnlyWhileTheListIsEmpty) {
  EXPECT_TRUE(panel->FindChild(kFileListHint)->visible);
  EXPECT_FALSE(panel->FindChild(kFileListGrid)->visible);
  EXPECT_FALSE(panel->FindChild(kFileListAddFolder)->visible) << "folders are not allowed";
  // One added file must turn all of it round: the hint goes, and the grid and Delete appear.
  panel->AddFile(Path("a.png").c_str());
  EXPECT_FALSE(panel->FindChild(kFileListHint)->visible);
  EXPECT_TRUE(panel->FindChild(kFileListGrid)->visible);
  EXPECT_TRUE(panel->FindChild(kFileListDelete)->visible);
}

TEST(FileListText, FolderEntriesGetOneSeparator) {
  EXPECT_EQ(JoinFolderEntry(u"/m", u"a"), u"/m/a");
  EXPECT_EQ(JoinFolderEntry(u"/m/", u"a"), u"/m/a");
  // A trailing backslash counts as a separator too, so no slash is put after it.
  EXPECT_EQ(JoinFolderEntry(u"C:\\m\\", u"a"), u"C:\\m\\a");
}

}  // namespace

namespace {

// Uses the real panel, which makes its own thumbnails, and so needs a true picture. The ffmpeg
// tool must be installed, and waiting for its exit code ensures that the file is complete before
// it is read.
TEST(MediaFileList, AddsPicturesWithAThumbnailAndNothingElse) {
  ScratchFolder folder;
  const std::string picture = folder.Native("red.png"), text = folder.Native("notes.txt");
  ASSERT_EQ(xvfb_test::WaitTool(xvfb_test::SpawnTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                                      "color=red:s=640x360", "-frames:v", "1", "-y", picture})),
            0);
  std::ofstream(text) << "not a picture";
  element_test::LTestHost host;
  LElementEvent resize{kEvHostResized, 800, 600, 2};
  host.HandleEvent(resize);
  auto* panel = AddChildElement<LMediaFileListPanel>(&host, 31, {0, 0, 600, 400});
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->AddFile(U16(picture).c_str()));
  // The file exists and is readable, so it is its content that has to be refused; the tile count
  // below confirms that nothing was left in the grid.
  EXPECT_FALSE(panel->AddFile(U16(text).c_str()));
  ASSERT_EQ(panel->Grid()->Tiles().size(), 1u);
  const LImageBuffer& thumb = panel->Grid()->Tiles()[0]->record.thumbnail;
  EXPECT_LE(thumb.width, 180);  // 30 characters of 6 pixels
  // Cross-multiplied to stay in whole numbers. A width of 180 calls for a height of 101.25; with
  // 101 the products are 64800 and 64640, 160 apart. The tolerance of 640 equals one pixel of
  // height.
  EXPECT_NEAR(thumb.width * 360, thumb.height * 640, 640) << "the aspect is kept";
}

}  // namespace
