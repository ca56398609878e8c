/*
 * Drives the file dialogs as a user would, against a scratch folder on disk. Each Show or Run call
 * blocks in its own loop, so a test first queues scripted input, then opens the dialog and checks
 * the result code and the paths. Scripts queued one after another run in that order, which lets
 * one dialog receive several entries. Tests about drives write a mount table of their own and
 * point the platform at it, and the fixture resets the input script, the mount table and virtual
 * time afterwards.
 */
#include "ui/window/FileDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/MountTable.h"
#include "platform/NativePath.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"

namespace {

// Returning the array builds the string up to the first null, so a path must fit in 4096 units
// with its terminator.
std::u16string U(const std::string& s) {
  char16_t out[4096];
  NativeToWide(s.c_str(), out, 4096);
  return out;
}

// Sends key down and key up together; the first entry keeps its default flags, which makes it the
// press.
void Press(uint32_t vk) {
  LInput in[2];
  in[0].virtualKey = in[1].virtualKey = vk;
  in[1].flags = KEYEVENTF_KEYUP;
  PlatformSendInput(in, 2);
}

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    PlatformRegisterStandardControls();
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place.
    char pattern[] = "/tmp/filedlg-XXXXXX";
    folder = mkdtemp(pattern);
    mkdir((folder + "/sub folder").c_str(), 0700);
    // One name has a capital extension and one has a space and a non-ASCII letter, to exercise
    // case folding and path conversion.
    for (const char* n : {"b.mp4", "A.MOV", "c.txt", "é clip.mp4"}) std::ofstream(folder + "/" + n) << "x";
  }
  // The files go before their folders because rmdir removes nothing but empty ones. Names a test
  // never created just fail to unlink. A file with a name not in this list must be removed by the
  // test that made it, or the folder stays behind.
  void TearDown() override {
    PlatformClearInputScript();
    PlatformSetMountTablePath(nullptr);
    for (const char* n : {"b.mp4", "A.MOV", "c.txt", "é clip.mp4", "project.kqj", "mounts"}) unlink((folder + "/" + n).c_str());
    rmdir((folder + "/sub folder").c_str());
    rmdir(folder.c_str());
    PlatformStopVirtualTime();
  }
  // Sets the name field of the active dialog and presses Enter.
  static void TypeAndEnter(const std::u16string& text) {
    // The text is captured by value because the script runs after this function has returned, when
    // the caller's temporary string is gone.
    PlatformScriptInput([text] {
      PlatformSetDlgItemText(PlatformGetActiveWindow(), kFileDialogName, text.c_str());
      Press(VK_RETURN);
    });
  }
  std::string folder;
};

TEST(FileDialogFilters, TwoPairsGiveTwoSpecsAndPatternsMatchWithoutCase) {
  // Names and patterns alternate, each ended by a null. The literal's own terminator follows the
  // last one and gives the double null that ends the list.
  const char16_t text[] = u"Common Media Files\0*.mp4;*.mov\0All Files\0*.*\0";
  std::vector<LFileFilterSpec> specs;
  ASSERT_EQ(ParseFilterList(text, &specs), 2);
  EXPECT_EQ(std::u16string(specs[0].name), u"Common Media Files");
  EXPECT_EQ(std::u16string(specs[1].pattern), u"*.*");
  EXPECT_TRUE(MatchesFilterPattern(u"Holiday.MOV", specs[0].pattern));
  EXPECT_FALSE(MatchesFilterPattern(u"notes.txt", specs[0].pattern));
  // The name has no dot, yet *.* has to match it: the pattern means every file, not every file
  // with an extension.
  EXPECT_TRUE(MatchesFilterPattern(u"notes", specs[1].pattern));
  EXPECT_EQ(ParseFilterList(u"Name only\0", &specs), 0) << "a name without patterns ends the list";
}

TEST_F(FileDialogs, EscInEachDialogGivesCancelled) {
  for (LFileDialogKind kind : {kOpenFileDialog, kSaveFileDialog, kPickFolderDialog}) {
    LFileDialogOptions o;
    o.kind = kind;
    o.startFolder = U(folder);
    // Filled beforehand so that the check below proves a cancelled dialog empties the list and
    // does not merely leave it alone.
    std::vector<std::u16string> paths{u"left over"};
    PlatformScriptInput([] { Press(VK_ESCAPE); });
    EXPECT_EQ(RunFileDialog(0, &o, &paths), kFileDialogCancelled) << kind;
    EXPECT_TRUE(paths.empty());
  }
  std::u16string saved;
  PlatformScriptInput([] { Press(VK_ESCAPE); });
  EXPECT_EQ(ShowSaveProjectDialog(0, &saved, U(folder).c_str(), {}), 1) << "a cancelled save is 1, not 2";
  // Null for the folder and the title must be accepted, and a cancelled pick gives 2 here where
  // the cancelled save gave 1.
  EXPECT_EQ(ShowPickFolderDialog(0, nullptr, nullptr, {}), 2);
}

TEST_F(FileDialogs, ATypedPathIsReturnedAndAFolderIsOpenedInstead) {
  std::vector<std::u16string> paths;
  std::u16string start = U(folder);
  // Relative to the folder shown, then a folder (opened, not returned),
  // then "..", back to a file of the first folder.
  TypeAndEnter(u"sub folder");
  // The .. is resolved against the sub folder opened by the entry before, so this works only if
  // that folder was entered.
  TypeAndEnter(u"../é clip.mp4");
  ASSERT_TRUE(ShowOpenFileDialog(0, &paths, u"Open", &start, {}, nullptr, nullptr, false));
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], U(folder + "/é clip.mp4")) << "a local file comes back as it is";
  // The start folder must not be left at the sub folder visited on the way.
  EXPECT_EQ(start, U(folder));
  // An absolute path; a missing file is refused and the dialog stays.
  TypeAndEnter(U(folder + "/missing.mp4"));
  // Queued between the two entries, so it looks at the dialog after the missing file was refused
  // and before the good path closes it.
  PlatformScriptInput([] {
    PlatformWindow d = PlatformGetActiveWindow();
    EXPECT_TRUE(PlatformIsWindowVisible(PlatformGetDlgItem(d, kFileDialogMessageText)));
  });
  TypeAndEnter(U(folder + "/c.txt"));
  ASSERT_TRUE(ShowOpenFileDialog(0, &paths, u"Open", &start, {}, nullptr, nullptr, false));
  EXPECT_EQ(paths[0], U(folder + "/c.txt"));
}

TEST_F(FileDialogs, TheEntriesFollowTheChosenType) {
  const char16_t text[] = u"Video\0*.mp4;*.mov\0All Files\0*.*\0";
  std::vector<LFileFilterSpec> specs;
  ParseFilterList(text, &specs);
  LFileDialogOptions o;
  o.filters = specs;
  o.startFolder = U(folder);
  std::vector<std::u16string> shown;
  // The list can be read only while the dialog is open, so the script copies the names out and
  // then presses Esc to let the call return.
  PlatformScriptInput([&] {
    PlatformWindow list = PlatformGetDlgItem(PlatformGetActiveWindow(), kFileDialogEntries);
    const int64_t n = PlatformSendMessage(list, LVM_GETITEMCOUNT, 0, 0);
    for (int64_t i = 0; i < n; ++i) {
      // Cleared for each row, so a row whose text could not be read shows up as an empty string
      // and fails the comparison.
      char16_t name[256] = {};
      LListViewItem item;
      item.text = name;
      item.textMax = 256;
      PlatformSendMessage(list, LVM_GETITEMTEXTW, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&item));
      shown.push_back(name);
    }
    Press(VK_ESCAPE);
  });
  std::vector<std::u16string> paths;
  EXPECT_EQ(RunFileDialog(0, &o, &paths), kFileDialogCancelled);
  // The folder comes first with a slash and is listed although no pattern matches it, while c.txt
  // is left out by the video filter.
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"sub folder/", u"A.MOV", u"b.mp4", u"é clip.mp4"}));
}

TEST_F(FileDialogs, SavingAddsTheDefaultExtension) {
  std::u16string saved;
  TypeAndEnter(u"project");
  // The typed name has no extension, so .kqj is added, and the path is built on the start folder.
  EXPECT_EQ(ShowSaveProjectDialog(0, &saved, U(folder).c_str(), {}), 0);
  EXPECT_EQ(saved, U(folder + "/project.kqj"));
}

TEST_F(FileDialogs, AddFilesStartsOnTheDeviceNamedByTheHint) {
  const std::string table = folder + "/mounts";
  // The stream is a temporary that closes at the end of the statement, so the table is on disk
  // before it is used. In mount tables \040 stands for a space, which the parser must turn back to
  // find the sub folder.
  std::ofstream(table) << "/dev/sda1 / ext4 rw 0 0\n"
                       << "phone " << folder << "/sub\\040folder fuse.jmtpfs rw 0 0\n";
  PlatformSetMountTablePath(table.c_str());
  std::ofstream(folder + "/sub folder/IMG_1.JPG") << "p";
  std::u16string title;
  PlatformScriptInput([&] {
    char16_t text[64] = {};
    PlatformGetWindowText(PlatformGetActiveWindow(), text, 64);
    title = text;
    // A bare name, so it is found only if the dialog opened in the mounted sub folder. The hint is
    // in capitals, which shows that its case does not matter.
    PlatformSetDlgItemText(PlatformGetActiveWindow(), kFileDialogName, u"IMG_1.JPG");
    Press(VK_RETURN);
  });
  std::vector<std::u16string> paths;
  std::u16string error;
  EXPECT_TRUE(ShowAddFilesDialog(0, &paths, u"SUB FOLDER", {}, nullptr, &error));
  EXPECT_EQ(title, u"Add Files To Your Project");
  EXPECT_EQ(paths, std::vector<std::u16string>{U(folder + "/sub folder/IMG_1.JPG")}) << "the hint picked the start";
  // TearDown does not know this file, and the sub folder could not be removed with it inside.
  unlink((folder + "/sub folder/IMG_1.JPG").c_str());
}

TEST_F(FileDialogs, AFakeMountTableGivesPlacesAndAMountOutsideTheMaskHidesOk) {
  const std::string table = folder + "/mounts";
  // Covers a system mount to be left out, a fixed disk, a network share, a RAM disk and a line too
  // short to parse, which must be passed over.
  std::ofstream(table) << "proc /proc proc rw 0 0\n"
                       << "/dev/sda1 / ext4 rw 0 0\n"
                       << "server:/share " << folder << "/sub\\040folder nfs4 rw 0 0\n"
                       << "tmpfs /media/ram tmpfs rw 0 0\n"
                       << "garbage\n";
  PlatformSetMountTablePath(table.c_str());
  const std::vector<LFilePlace> places = ListFilePlaces();
  ASSERT_GE(places.size(), 3u);
  // Counted from the end because other places may come first; the share and the RAM disk are the
  // last two in table order.
  EXPECT_EQ(places[places.size() - 2].folder, U(folder + "/sub folder"));
  EXPECT_EQ(places[places.size() - 2].driveType, static_cast<uint32_t>(kDriveRemote));
  EXPECT_EQ(places.back().driveType, static_cast<uint32_t>(kDriveRamDisk));
  for (const LFilePlace& p : places) EXPECT_NE(p.folder, u"/proc");

  // Each drive type is one bit of the mask, numbered by the type's value. Shift binds tighter than
  // |, so the sums below need no parentheses.
  const uint8_t fixedOnly = 1 << kDriveFixed;
  EXPECT_FALSE(FolderAllowedByMask(U(folder + "/sub folder"), fixedOnly));
  EXPECT_TRUE(FolderAllowedByMask(U(folder + "/sub folder"), fixedOnly | 1 << kDriveRemote));

  // Both start at the opposite of what is expected, so a script that never ran would fail the
  // test.
  bool okShown = true, messageShown = false;
  std::u16string message;
  PlatformScriptInput([&] {
    PlatformWindow d = PlatformGetActiveWindow();
    okShown = PlatformIsWindowVisible(PlatformGetDlgItem(d, IDOK));
    messageShown = PlatformIsWindowVisible(PlatformGetDlgItem(d, kFileDialogMessageText));
    char16_t text[128] = {};
    PlatformGetDlgItemText(d, kFileDialogMessageText, text, 128);
    message = text;
    Press(VK_RETURN);  // refused: the dialog stays
    Press(VK_ESCAPE);
  });
  std::u16string chosen = U(folder + "/sub folder");
  // Enter is refused, so it is Esc that ends the call, with 1 here and not the 2 of the pick with
  // default options above.
  EXPECT_EQ(ShowPickFolderDialog(0, &chosen, nullptr, {true, fixedOnly}), 1);
  EXPECT_FALSE(okShown);
  EXPECT_TRUE(messageShown);
  EXPECT_EQ(message, kCannotSelectLocation);

  // Where the mask allows the drive, the folder is chosen.
  PlatformScriptInput([] { Press(VK_RETURN); });
  // The same folder and the same key, with the remote bit added to the mask: now Enter is taken
  // and the result is 0.
  EXPECT_EQ(ShowPickFolderDialog(0, &chosen, nullptr, {true, static_cast<uint8_t>(fixedOnly | 1 << kDriveRemote)}), 0);
  EXPECT_EQ(chosen, U(folder + "/sub folder"));
}

}  // namespace
