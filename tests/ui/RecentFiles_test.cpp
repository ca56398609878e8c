/*
 * Checks the recent files list from three sides: the stored slots, the menu built from them and
 * what happens when an entry is chosen. The settings functions are swapped for an in-memory map,
 * and the files themselves are real ones in a temporary folder, because the menu and the opening
 * step depend on whether a path exists. A test fills the slots, changes them through the list's
 * functions and compares the slots before and after. The map and the write counter are shared by
 * all tests, so SetUp must reset them.
 */
#include "ui/window/RecentFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/system/SettingsAccess.h"
#include "platform/Menu.h"
#include "ui/window/WindowBase.h"

namespace {

std::map<std::u16string, std::u16string>& Store() {
  static std::map<std::u16string, std::u16string> store;
  return store;
}
int& Writes() {
  static int writes = 0;
  return writes;
}
std::u16string Key(const char16_t* section, const char16_t* name) { return std::u16string(section) + u"/" + name; }
// Copies at most 259 characters and a closing zero, so the caller's buffer needs room for 260. A
// missing key yields the fallback text and a result of false.
bool ReadString(const char16_t* section, const char16_t* name, const char16_t* fallback, char16_t* out) {
  auto it = Store().find(Key(section, name));
  std::u16string text = it == Store().end() ? std::u16string(fallback) : it->second;
  text.resize(std::min<size_t>(text.size(), 259));
  text.copy(out, text.size());
  out[text.size()] = 0;
  return it != Store().end();
}
// Numbers and flags are not stored in this fake: reads give back the fallback, and WriteInt drops
// its value.
int32_t ReadInt(const char16_t*, const char16_t*, int32_t fallback) { return fallback; }
bool ReadBool(const char16_t*, const char16_t*, bool fallback) { return fallback; }
int32_t WriteString(const char16_t* section, const char16_t* name, const char16_t* text) {
  // Counting here lets a test tell "wrote the same value again" from "wrote nothing", which the
  // map alone cannot show.
  ++Writes();
  Store()[Key(section, name)] = text;
  return 0;
}
int32_t WriteInt(const char16_t*, const char16_t*, int32_t) { return 0; }
const LSettingsFunctions kStore{&ReadString, &ReadInt, &ReadBool, &WriteString, &WriteInt};

// Widens byte by byte, which is right for plain ASCII text such as the names and paths used here.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class LMenuOwner : public LWindowBase {
 public:
  uint64_t GetMenu() override { return menu; }
  PlatformMenu menu = 0;
};

class LRecordingList : public LRecentFileList {
 public:
  void OpenFile(const char16_t* path) override { opened.push_back(path); }
  std::vector<std::u16string> opened;
};

class RecentFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Store().clear();
    Writes() = 0;
    SetSettingsFunctions(&kStore);
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/recent-XXXXXX";
    folder = mkdtemp(pattern);
  }
  void TearDown() override {
    SetSettingsFunctions(nullptr);
    // The files have to go first, as rmdir removes only an empty folder. A file that a test has
    // already deleted just makes unlink fail, which does no harm.
    for (const std::string& f : files) unlink(f.c_str());
    rmdir(folder.c_str());
  }
  // A file that exists, named n.
  std::u16string Make(const std::string& n) {
    std::string path = folder + "/" + n;
    std::ofstream(path) << "x";
    files.push_back(path);
    return U(path);
  }
  void Fill(int count) {
    // Slots are filled straight in the map under the keys File0, File1 and so on, bypassing
    // WriteString, so the write counter is still 0 afterwards.
    for (int i = 0; i < count; ++i) Store()[Key(u"RecentFileList", U("File" + std::to_string(i)).c_str())] = Make("p" + std::to_string(i));
  }
  std::vector<std::u16string> Slots() {
    std::vector<std::u16string> out;
    for (int i = 0; i < kRecentFileSlots; ++i) out.push_back(ReadRecentFile(i));
    return out;
  }
  std::string folder;
  std::vector<std::string> files;
};

TEST_F(RecentFiles, AddingTheFirstEntryAgainWritesNothing) {
  Fill(3);
  // A null list means that only the stored slots are concerned and there is no menu to refresh.
  AddRecentFile(nullptr, ReadRecentFile(0).c_str());
  EXPECT_EQ(Writes(), 0);
}

TEST_F(RecentFiles, AddingSlotFourMovesTheEarlierOnesDown) {
  Fill(10);
  const std::vector<std::u16string> before = Slots();
  // Slot 4 moves to the front and slots 0 to 3 shift down into the gap. Slots 5 to 9 lie behind
  // the gap and keep their entries.
  AddRecentFile(nullptr, before[4].c_str());
  const std::vector<std::u16string> after = Slots();
  EXPECT_EQ(after[0], before[4]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i + 1], before[i]) << i;
  for (int i = 5; i < 10; ++i) EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(RecentFiles, AnEleventhPathDropsTheOldest) {
  Fill(10);
  const std::vector<std::u16string> before = Slots();
  const std::u16string fresh = Make("fresh");
  AddRecentFile(nullptr, fresh.c_str());
  const std::vector<std::u16string> after = Slots();
  EXPECT_EQ(after[0], fresh);
  // Old slots 0 to 8 become 1 to 9, so the entry that was in slot 9 is gone.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(after[i + 1], before[i]);
}

TEST_F(RecentFiles, RemovingMovesLaterSlotsUpAndEmptiesTheLast) {
  Fill(10);
  const std::vector<std::u16string> before = Slots();
  // Removing the last slot has nothing to move up and simply leaves it empty, with slot 8
  // untouched.
  RemoveRecentFile(9);
  EXPECT_EQ(ReadRecentFile(9), u"");
  EXPECT_EQ(ReadRecentFile(8), before[8]);
  // Now old slot 3 moves to 2 and old slot 8 to 7. Slot 8 takes over the empty slot 9 and becomes
  // empty too.
  RemoveRecentFile(2);
  const std::vector<std::u16string> after = Slots();
  EXPECT_EQ(after[2], before[3]);
  EXPECT_EQ(after[7], before[8]);
  EXPECT_EQ(after[8], u"");
}

TEST_F(RecentFiles, MissingFilesAreHiddenAndAllMissingShowsTheGreyedPlaceholder) {
  Fill(10);
  // The files vanish from disk while their slots stay filled, so the menu has to check each path
  // itself.
  for (const std::string& f : files) unlink(f.c_str());
  PlatformMenu popup = PlatformCreatePopupMenu();
  BuildRecentFilesMenu(popup);
  ASSERT_EQ(PlatformGetMenuItemCount(popup), 1);
  EXPECT_EQ(PlatformGetMenuItemID(popup, 0), static_cast<int32_t>(kNoRecentFilesCommand));
  char16_t text[64] = {};
  PlatformGetMenuString(popup, kNoRecentFilesCommand, text, 64, MF_BYCOMMAND);
  EXPECT_EQ(std::u16string(text), u"No Recent Files");
  EXPECT_TRUE(PlatformGetMenuState(popup, kNoRecentFilesCommand, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(ReadRecentFile(3).empty(), false);  // hidden, still stored
  PlatformDestroyMenu(popup);
}

TEST_F(RecentFiles, ChoosingAMissingFileRemovesItsSlotAndOpensNothing) {
  Fill(3);
  const std::vector<std::u16string> before = Slots();
  // The middle file is deleted after its slot was filled, so choosing slot 1 finds a path that no
  // longer exists.
  unlink(files[1].c_str());
  LMenuOwner owner;
  LRecordingList list;
  list.owner = &owner;
  OpenRecentFile(&list, 1);
  EXPECT_TRUE(list.opened.empty());
  EXPECT_EQ(ReadRecentFile(0), before[0]);
  EXPECT_EQ(ReadRecentFile(1), before[2]);
  // After the removal slot 1 holds what was in slot 2. This file exists, so the same choice now
  // opens it and moves it to the front.
  OpenRecentFile(&list, 1);
  ASSERT_EQ(list.opened.size(), 1u);
  EXPECT_EQ(list.opened[0], before[2]);
  EXPECT_EQ(ReadRecentFile(0), before[2]);
}

TEST_F(RecentFiles, TheSubmenuHangsUnderItem9049AndIsReplacedOnRefresh) {
  Fill(2);
  PlatformMenu bar = PlatformCreateMenu();
  PlatformMenu file = PlatformCreatePopupMenu();
  PlatformAppendMenu(file, MF_STRING, kRecentFilesMenuItem, u"Recent Files");
  PlatformAppendMenu(bar, MF_POPUP, file, u"File");
  LMenuOwner owner;
  owner.menu = bar;
  LRecentFileList list;
  list.owner = &owner;
  RefreshRecentFilesMenu(&list);
  PlatformMenu sub = PlatformGetSubMenu(file, 0);
  ASSERT_NE(sub, 0u);
  ASSERT_EQ(PlatformGetMenuItemCount(sub), 2);
  // Command ids run on from the first one by slot, so the second entry has the first id plus 1.
  EXPECT_EQ(PlatformGetMenuItemID(sub, 1), static_cast<int32_t>(kFirstRecentFileCommand + 1));
  const std::u16string fresh = Make("fresh");
  AddRecentFile(&list, fresh.c_str());
  // Adding with a list refreshes the menu and replaces the submenu, so its handle must be fetched
  // again and the old one no longer used.
  PlatformMenu again = PlatformGetSubMenu(file, 0);
  ASSERT_NE(again, 0u);
  EXPECT_EQ(PlatformGetMenuItemCount(again), 3);
  char16_t text[300] = {};
  PlatformGetMenuString(again, kFirstRecentFileCommand, text, 300, MF_BYCOMMAND);
  EXPECT_EQ(std::u16string(text), fresh);
  EXPECT_FALSE(AttachRecentFilesMenu(file ? PlatformCreateMenu() : 0));  // no item 9049
  // Destroying the bar also destroys the File menu and the submenu attached to it.
  PlatformDestroyMenu(bar);
}

}  // namespace
