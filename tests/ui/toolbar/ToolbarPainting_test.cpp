/*
 * Checks what layout leaves on the bar: which tabs and items have room, where they sit and how
 * high the bar is. Most tests call Paint with a chosen width and then read laidOut, Shown, x and
 * width; no pixels are compared. Tests that need special items build their own tables over the
 * fixture's. The hover test paints first because mouse moves are aimed at the laid-out tabs.
 */
#include <gtest/gtest.h>

#include <string>

#include "ToolbarFixture.h"
#include "base/system/SettingsAccess.h"

namespace {

using namespace toolbar_test;

TEST_F(LBareToolbar, ShortTabsShrinkTowardsTheirNamesThenFavoritesLosesItsRoomFirst) {
  AddFavorites();
  // With far more room than needed no tab shrinks, so the measurement that follows is the natural
  // width.
  bar.FitTabs(100000);
  const int32_t natural = bar.MeasureTabs();
  bar.FitTabs(natural - 6);
  EXPECT_LE(bar.MeasureTabs(), natural - 6);
  for (const LToolbarTab& tab : bar.tabs) EXPECT_TRUE(tab.Shown()) << "shrinking was enough";
  EXPECT_GT(bar.tabs.back().shrink, 0) << "the last tab gives first";

  // Far too short: the tabs keep their name + 8 px and Favorites goes.
  bar.FitTabs(natural - 150);
  EXPECT_FALSE(bar.tabs.back().Shown());
  EXPECT_TRUE(bar.tabs[0].Shown()) << "the Menu tab stays";
  EXPECT_GT(bar.tabs[1].shrink, 0);

  // Painted that narrow the tab overflow button shows and lists Favorites.
  const int32_t reserve = 3 + 3 + 9 + 16;
  Paint(natural + reserve - 150);
  EXPECT_TRUE(bar.tabOverflowShown);
  const auto entries = bar.HiddenTabsMenuEntries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().text, u"Favorites");
  Paint(natural + reserve + 200);
  EXPECT_TRUE(bar.tabs.back().Shown()) << "widening brings it back";
}

// Both flags are needed. The item row then has height 0, so no item is laid out even at a generous
// 900 px.
TEST_F(LBareToolbar, ACollapsedToolbarIsOneTabRowHigh) {
  const int32_t full = bar.GetHeight();
  bar.collapsed = true;
  EXPECT_EQ(bar.GetHeight(), full) << "collapsing needs the compact form";
  bar.compactForm = true;
  EXPECT_EQ(bar.GetHeight(), bar.metrics.tabRowHeight);
  EXPECT_EQ(bar.GetItemRowHeight(), 0);
  Paint(900);
  for (const LToolbarItem& item : bar.CurrentTab()->items) EXPECT_FALSE(item.laidOut);
}

// The leading separator goes, the double one becomes one, and the one before the split point goes.
// Command 2 has no separator flag and still becomes the split point. The overflow button is
// missing from the result because everything fits in 1200 px.
TEST_F(LBareToolbar, SeparatorsNeverStartDoubleOrCloseAGroup) {
  static const LToolbarItemDef items[] = {
      {0, 0, u"", u"", kItemDefSeparator}, {10, 0, u"A", u"a", 0},  {0, 0, u"", u"", kItemDefSeparator},
      {0, 0, u"", u"", kItemDefSeparator}, {11, 0, u"B", u"b", 0},  {0, 0, u"", u"", kItemDefSeparator},
      {2, 0, u"", u"", 0},                 {12, 0, u"C", u"c", 0},
  };
  static const LToolbarTabDef tabs[] = {{3, u"One", items, 8}, {0, nullptr, nullptr, 0}};
  bar.BuildTabs(tabs);
  Paint(1200);
  std::vector<int32_t> shown;
  for (const LToolbarItem& item : bar.tabs[1].items)
    if (item.laidOut) shown.push_back(item.IsSeparatorLike() ? (item.style & kItemSplitPoint ? -2 : -1) : item.command);
  EXPECT_EQ(shown, (std::vector<int32_t>{10, -1, 11, -2, 12, kSuiteCommand, -2}));
}

// The report is a stored setting, so it outlasts the painting that made it. The long item is still
// laid out; the one with neither picture nor label is not.
TEST_F(LBareToolbar, ALongLabelIsReportedOnceAndAnItemWithNothingToShowIsNotDrawn) {
  static const LToolbarItemDef items[] = {
      {10, 0, u"An extraordinarily long label that no toolbar button should ever carry", u"long", 0},
      {11, 4242, u"", u"no picture, no label", 0},
  };
  static const LToolbarTabDef tabs[] = {{3, u"One", items, 2}, {0, nullptr, nullptr, 0}};
  bar.BuildTabs(tabs);
  EXPECT_FALSE(ReadSettingBool(u"Software", u"TooLongTextReported", false));
  Paint(1200);
  EXPECT_TRUE(ReadSettingBool(u"Software", u"TooLongTextReported", false));
  EXPECT_TRUE(bar.tabs[1].items[0].laidOut);
  EXPECT_FALSE(bar.tabs[1].items[1].laidOut);
}

TEST_F(LBareToolbar, TooNarrowTheRowShowsTheOverflowButtonAndItsMenuListsTheDropped) {
  Paint(260);
  const LToolbarTab& tab = *bar.CurrentTab();
  EXPECT_TRUE(tab.items.back().laidOut) << "the overflow button";
  // The button ends 1 px short of the 260 px width.
  EXPECT_EQ(tab.items.back().x + tab.items.back().width, 259);
  const auto entries = bar.OverflowMenuEntries();
  ASSERT_FALSE(entries.empty());
  bool listed = false;
  // Other items may be dropped too, so the whole menu is searched for 2007.
  for (const auto& e : entries) listed |= e.id == 2007;
  EXPECT_TRUE(listed);
  for (const LToolbarItem& item : tab.items)
    if (item.laidOut && !item.overflowButton && item.x < tab.items.back().x)
      EXPECT_LT(item.x + item.width, tab.items.back().x);
}

TEST_F(LBareToolbar, AHoverMovingBetweenTabsInvalidatesTwoTabsOnly) {
  Paint(900);
  const LToolbarTab& second = bar.tabs[2];
  bar.OnMouseMove(bar.tabs[1].x + 3, bar.metrics.tabTop + 3);  // the current tab: nothing
  bar.OnMouseMove(second.x + 3, bar.metrics.tabTop + 3);
  EXPECT_EQ(bar.hoverTab, 2);
  // Reset after the first moves, so the count covers just the step from tab 2 to tab 0: one for
  // the tab left and one for the tab entered.
  bar.invalidations = 0;
  bar.OnMouseMove(bar.tabs[0].x + 3, bar.metrics.tabTop + 3);
  EXPECT_EQ(bar.hoverTab, 0);
  EXPECT_EQ(bar.invalidations, 2);
}

}  // namespace
