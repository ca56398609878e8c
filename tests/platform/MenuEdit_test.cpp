/*
 * Exercises changing, inserting and removing menu items, named either by command id or by
 * position. Each test starts from a fresh three-item menu whose middle item opens a two-item
 * submenu, makes its edits, and reads the result back as an id list, a text, a state or a count.
 * Edits by command are given the outer menu even when the item sits in the submenu, so the tests
 * also pin down that search.
 */
#include "platform/MenuEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Text(PlatformMenu menu, uint32_t item, uint32_t flags) {
  // The buffer starts zeroed, so a lookup that writes nothing still gives a terminated, empty
  // string.
  char16_t text[64] = {};
  PlatformGetMenuString(menu, item, text, 64, flags);
  return text;
}

// Walks one level only. An item that opens a submenu shows as -1, so the fixture's menu reads
// {101, -1, 109}.
std::vector<int32_t> Ids(PlatformMenu menu) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < PlatformGetMenuItemCount(menu); ++i) ids.push_back(PlatformGetMenuItemID(menu, i));
  return ids;
}

// A bar-like menu: Open, a submenu (Cut, Paste), Exit.
class MenuEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    menu = PlatformCreateMenu();
    sub = PlatformCreatePopupMenu();
    PlatformAppendMenu(sub, MF_STRING, 301, u"Cut");
    PlatformAppendMenu(sub, MF_STRING | MF_GRAYED, 302, u"Paste");
    PlatformAppendMenu(menu, MF_STRING, 101, u"Open");
    PlatformAppendMenu(menu, MF_POPUP, sub, u"Edit");
    PlatformAppendMenu(menu, MF_STRING, 109, u"Exit");
  }
  // Only the outer menu is destroyed here, so a test that detaches sub has to destroy it itself.
  void TearDown() override { PlatformDestroyMenu(menu); }
  PlatformMenu menu = 0, sub = 0;
};

TEST_F(MenuEdits, ModifyReplacesAnItemFoundByCommandOrPosition) {
  EXPECT_TRUE(PlatformModifyMenu(menu, 302, MF_BYCOMMAND | MF_STRING, 302, u"Paste\tCtrl+V"));
  EXPECT_EQ(Text(sub, 302, MF_BYCOMMAND), u"Paste\tCtrl+V") << "found in the submenu";
  EXPECT_EQ(PlatformGetMenuState(sub, 302, MF_BYCOMMAND) & MF_GRAYED, 0) << "a new item's state is its flags'";
  EXPECT_TRUE(PlatformModifyMenu(menu, 2, MF_BYPOSITION | MF_STRING, 110, u"Quit"));
  EXPECT_EQ(Ids(menu), (std::vector<int32_t>{101, -1, 110}));
  EXPECT_FALSE(PlatformModifyMenu(menu, 999, MF_BYCOMMAND | MF_STRING, 999, u"None"));
  // Positions run from 0 to 2 here. Modifying at 3 fails because no item is there, while inserting
  // at 3 is accepted as an append.
  EXPECT_FALSE(PlatformModifyMenu(menu, 3, MF_BYPOSITION | MF_STRING, 1, u"Past the end"));
  // Replacing the submenu's item by a string item destroys the submenu.
  EXPECT_TRUE(PlatformModifyMenu(menu, 1, MF_BYPOSITION | MF_STRING, 120, u"Edit"));
  EXPECT_EQ(PlatformGetMenuItemCount(sub), -1);
}

TEST_F(MenuEdits, InsertPutsTheItemBeforeTheOneNamedInItsOwnMenu) {
  EXPECT_TRUE(PlatformInsertMenu(menu, 302, MF_BYCOMMAND | MF_SEPARATOR, 303, nullptr));
  // The separator goes in front of Paste in the submenu, so sub grows from 2 to 3 items and the
  // separator takes position 1.
  EXPECT_EQ(PlatformGetMenuItemCount(sub), 3);
  EXPECT_EQ(PlatformGetMenuState(sub, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_TRUE(PlatformInsertMenu(menu, 3, MF_BYPOSITION | MF_STRING, 108, u"Recent"));
  EXPECT_EQ(Ids(menu), (std::vector<int32_t>{101, -1, 109, 108})) << "one past the last appends";
  EXPECT_TRUE(PlatformInsertMenu(menu, 101, MF_BYCOMMAND | MF_STRING, 100, u"New"));
  EXPECT_EQ(Ids(menu), (std::vector<int32_t>{100, 101, -1, 109, 108}));
  EXPECT_FALSE(PlatformInsertMenu(menu, 999, MF_BYCOMMAND | MF_STRING, 1, u"x"));
  EXPECT_FALSE(PlatformInsertMenu(menu, 0, MF_BYPOSITION | MF_POPUP, menu, u"Itself"));
}

TEST_F(MenuEdits, RemoveTakesAnItemOutAndLeavesItsSubmenuStanding) {
  EXPECT_TRUE(PlatformRemoveMenu(menu, 1, MF_BYPOSITION));
  EXPECT_EQ(Ids(menu), (std::vector<int32_t>{101, 109}));
  EXPECT_EQ(PlatformGetMenuItemCount(sub), 2) << "the caller's now";
  EXPECT_TRUE(PlatformRemoveMenu(menu, 101, MF_BYCOMMAND));
  // The id went away with the first removal, so the same call now finds nothing.
  EXPECT_FALSE(PlatformRemoveMenu(menu, 101, MF_BYCOMMAND));
  EXPECT_EQ(Ids(menu), (std::vector<int32_t>{109}));
  PlatformDestroyMenu(sub);
}

}  // namespace
