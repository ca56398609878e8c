/*
 * Checks the toolbar's data without a window or painting: how definitions become styles, what
 * BuildTabs adds to the tables, and how the Items setting travels into the Favorites tab and back.
 * The Favorites tests mostly write Items first, let AddFavorites load it, compare the resulting
 * order through Commands, and read the setting again to see what was stored. Customizable items
 * and the chosen vector run in parallel, so a position in one names the same command in the other.
 */
#include <gtest/gtest.h>

#include <string>

#include "ToolbarFixture.h"
#include "base/system/SettingsAccess.h"

namespace {

using namespace toolbar_test;

// Flag 4 alone stays plain; together with 2, as 6, it gives a toggle that is also a radio.
TEST(ToolbarItemStyles, FollowTheDefinitionFlags) {
  struct Case {
    uint16_t command;
    uint8_t flags;
    uint32_t style;
  } cases[] = {
      {2, kItemDefSeparator, kItemSplitPoint},  // command 2 wins over the flags
      {5, kItemDefSeparator, kItemSeparator},
      {5, 6, kItemToggle | kItemRadio},
      {5, 4, kItemPlain},
      {5, kItemDefToggle, kItemToggle},
      {5, kItemDefSplit, kItemSplit},
      {5, kItemDefDropDown, kItemDropDown},
      {5, 0, kItemPlain},
  };
  for (const Case& c : cases) {
    LToolbarItemDef def{c.command, 0, u"", u"", c.flags};
    EXPECT_EQ(ItemStyleFromDef(def), c.style) << "command " << c.command << " flags " << int{c.flags};
  }
}

TEST_F(LBareToolbar, TabsGetTheMenuTabFirstAndTheTrailingItems) {
  ASSERT_EQ(bar.TabCount(), 3);
  EXPECT_EQ(bar.tabs[0].name, u"Menu");
  // rfind from position 0 tests the beginning only, so the key text after the bracket may vary.
  EXPECT_EQ(bar.tabs[0].description.rfind(u"Show full menu (", 0), 0u);
  // BuildTabs appends three items to the table's own: the suite command, a split point, and the
  // overflow button with command 0, which starts hidden.
  EXPECT_EQ(Commands(2), (std::vector<int32_t>{3001, 3002, 3003, kSuiteCommand, -2, 0}));
  EXPECT_TRUE(bar.tabs[2].items.back().overflowButton);
  EXPECT_TRUE(bar.tabs[2].items.back().hidden);
  EXPECT_TRUE(bar.IsItemHidden(777)) << "an unknown command counts as hidden";
  EXPECT_FALSE(bar.IsItemEnabled(777));
  bar.SetItemEnabled(2004, false);
  EXPECT_FALSE(bar.IsItemEnabled(2004));
  bar.SetItemFlag(3001, true);
  EXPECT_TRUE(bar.IsItemHidden(3001));
}

TEST_F(LBareToolbar, EmptyItemsGiveTheDefaultsASeparatorAndCustomize) {
  WriteSettingString(u"TabbedToolBar", u"Items", u"");
  const int32_t fav = AddFavorites();
  EXPECT_EQ(Commands(fav), (std::vector<int32_t>{kCustomizeCommand, kSuiteCommand, -2, 0}))
      << "without defaults no separator comes before Customize";
  // Adding a default after loading still puts it in front, and the separator comes with it.
  bar.AddFavoriteDefault(kDefault);
  EXPECT_EQ(Commands(fav), (std::vector<int32_t>{1002, -1, kCustomizeCommand, kSuiteCommand, -2, 0}));
}

// -1 in the setting stands for a separator. Stored entries go between Customize and the trailing
// items, and adding a default leaves the setting itself unchanged.
TEST_F(LBareToolbar, ItemsAreInsertedAfterCustomizeInTheirOrder) {
  WriteSettingString(u"TabbedToolBar", u"Items", u"2380,-1,2004,");
  const int32_t fav = AddFavorites();
  bar.AddFavoriteDefault(kDefault);
  EXPECT_EQ(Commands(fav),
            (std::vector<int32_t>{1002, -1, kCustomizeCommand, 2380, -1, 2004, kSuiteCommand, -2, 0}));
  EXPECT_EQ(Items(), "2380,-1,2004,");
}

TEST_F(LBareToolbar, ATwiceNamedCommandIsInsertedTwiceAndWrittenOnce) {
  // The leading blanks are skipped and 9999 matches no item, but the repeated 2004 survives
  // loading.
  WriteSettingString(u"TabbedToolBar", u"Items", u"  2004,9999,2004,");
  const int32_t fav = AddFavorites();
  EXPECT_EQ(Commands(fav), (std::vector<int32_t>{kCustomizeCommand, 2004, 2004, kSuiteCommand, -2, 0}));
  EXPECT_EQ(Items(), "2004,2004,") << "the unknown command drops out";
  // Adding rebuilds the list from the items on offer, where 2380 comes before 2004 and each
  // command occurs once, so the second 2004 disappears.
  bar.AddToFavorites(2380);
  EXPECT_EQ(Items(), "2380,2004,") << "in the order offered, each once";
  EXPECT_EQ(Commands(fav), (std::vector<int32_t>{kCustomizeCommand, 2380, 2004, kSuiteCommand, -2, 0}));
}

TEST_F(LBareToolbar, AHiddenOnlyCommandIsCopiedHidden) {
  // Hidden before loading, so the copy in Favorites has to take the flag over from its source
  // item.
  bar.SetItemFlag(3001, true);
  WriteSettingString(u"TabbedToolBar", u"Items", u"3001,");
  const int32_t fav = AddFavorites();
  ASSERT_EQ(Commands(fav)[1], 3001);
  EXPECT_TRUE(bar.tabs[static_cast<size_t>(fav)].items[1].hidden);
}

TEST_F(LBareToolbar, ItemsIsReadUpToItsBounds) {
  std::u16string huge;
  for (int i = 0; i < 20000; ++i) huge += u"2004,";
  WriteSettingString(u"TabbedToolBar", u"Items", huge.c_str());
  const int32_t fav = AddFavorites();
  // The 4 are Customize, the suite command, the split point and the overflow button. The 20000
  // stored entries are cut to the maximum.
  EXPECT_EQ(bar.tabs[static_cast<size_t>(fav)].items.size(), 4u + kFavoritesEntriesMax);
}

TEST_F(LBareToolbar, CustomizableItemsSkipSeparatorsTheSuiteAndHiddenOnesOncePerCommand) {
  AddFavorites();
  bar.SetItemFlag(3001, true);
  const std::vector<LToolbarItem> offered = bar.CollectCustomizableItems();
  std::vector<int32_t> commands;
  for (const LToolbarItem& item : offered) commands.push_back(item.command);
  EXPECT_EQ(commands, (std::vector<int32_t>{2380, 2004, 2005, 2006, 2007, 3002, 3003}));
  std::vector<uint8_t> chosen(offered.size(), 0);
  // With 3001 hidden and left out, position 5 is 3002; position 1 is 2004.
  chosen[1] = chosen[5] = 1;
  bar.StoreCustomizedFavorites(offered, chosen);
  EXPECT_EQ(Items(), "2004,3002,");
}

// Both entries name 2004, and the first must win. items[2] is 2004, after 2380 and the separator.
TEST_F(LBareToolbar, ShortcutsKeepTheFirstKeyOfTheTable) {
  const LKeyTableEntry table[] = {{0x20000 | 'S', 2004}, {'S', 2004}};
  bar.ApplyShortcuts(table, 2);
  EXPECT_EQ(bar.tabs[1].items[2].shortcutKey, 0x20000u | 'S');
  EXPECT_FALSE(bar.tabs[1].items[2].shortcutText.empty());
}

}  // namespace
