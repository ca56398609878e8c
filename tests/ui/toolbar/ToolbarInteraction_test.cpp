/*
 * Drives the toolbar through its mouse handlers and compares the commands that reach the owner,
 * then works the Customize dialog, the main loop's key hook and the tooltip. The handlers find
 * items by the positions that painting leaves behind, so ToolbarClicks lays the bar out once, and
 * a test that changes the tab or the width must call Lay again. Time comes from a fixed tick,
 * which makes the menu-closing checks exact. In the dialog tests, ticks go into a vector shared
 * with the dialog, and StoreCustomizedFavorites later turns it into the Items setting.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "ToolbarFixture.h"
#include "base/system/SettingsAccess.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "platform/controls/ListView.h"
#include "ui/layout/LayoutCell.h"
#include "ui/toolbar/CustomizeToolbarDialog.h"
#include "ui/toolbar/ProgramToolbar.h"
#include "ui/window/ControlValues.h"

namespace {

using namespace toolbar_test;

// Tests age an event by subtracting from this instead of sleeping. The value is large enough that
// a tick of 0 counts as long ago.
uint32_t fixedNow = 100000;
uint32_t FixedTick() { return fixedNow; }

class ToolbarClicks : public LOwnedToolbar {
 protected:
  // The two last-menu ticks live outside the fixture and would carry over from an earlier test, so
  // they are reset here. Lay comes last because it needs the bar that the base class sets up.
  void SetUp() override {
    LOwnedToolbar::SetUp();
    SetToolbarTickSourceForTesting(&FixedTick);
    LastDropDownTick() = 0;
    LastOverflowMenuTick() = 0;
    Lay();
  }
  void TearDown() override {
    // The tick source is also shared beyond this fixture, so it is put back before other tests
    // run.
    SetToolbarTickSourceForTesting(nullptr);
    LOwnedToolbar::TearDown();
  }
};

TEST_F(ToolbarClicks, AClickThatClosedAMenuIsAbsorbed) {
  LToolbarItem* menu = Item(2005);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->laidOut);
  // The menu closed at 99999, 1 ms before the fixed now, so this click counts as the one that
  // closed it.
  LastDropDownTick() = fixedNow - 1;
  Click(*menu);
  EXPECT_TRUE(owner.commands.empty()) << "within 2 ms of the menu closing";
  // At 99990 the closing is 10 ms old, so the click goes through and the tick is stamped anew with
  // 100000.
  LastDropDownTick() = fixedNow - 10;
  Click(*menu);
  EXPECT_EQ(owner.commands, (std::vector<int32_t>{2005}));
  EXPECT_EQ(LastDropDownTick(), fixedNow);
}

// While the button is held, pressed follows the pointer, and the place of the release decides
// whether the command is sent. The first half ends off the item; the second leaves it and comes
// back.
TEST_F(ToolbarClicks, DraggingOffAPressedItemAndBackSendsOnRelease) {
  LToolbarItem* split = Item(2004);
  ASSERT_NE(split, nullptr);
  const int32_t x = split->x + 5, y = split->y + 10;
  bar.OnLButtonDown(x, y);
  EXPECT_TRUE(split->pressed);
  bar.OnMouseMove(x, y + 200);
  EXPECT_FALSE(split->pressed);
  bar.OnLButtonUp(x, y + 200);
  Pump();
  EXPECT_TRUE(owner.commands.empty()) << "released elsewhere";

  bar.OnLButtonDown(x, y);
  bar.OnMouseMove(x, y + 200);
  bar.OnMouseMove(x, y);
  EXPECT_TRUE(split->pressed);
  bar.OnLButtonUp(x, y);
  Pump();
  EXPECT_EQ(owner.commands, (std::vector<int32_t>{2004}));
}

TEST_F(ToolbarClicks, TogglesFlipAndACheckedRadioStaysCheckedAndStillSends) {
  LToolbarItem* toggle = Item(2007);
  Click(*toggle);
  EXPECT_TRUE(toggle->checked);
  Click(*toggle);
  EXPECT_FALSE(toggle->checked);
  bar.SelectTab(2);
  // The Edit tab's items have no positions to click on until they are laid out.
  Lay();
  // Selecting a tab can send its id, which would otherwise stand in front of the radio commands.
  owner.commands.clear();
  LToolbarItem* a = Item(3002);
  LToolbarItem* b = Item(3003);
  // The second click on the checked radio changes no state but sends 3003 again, which is why the
  // list below holds it twice.
  Click(*b);
  Click(*b);
  EXPECT_TRUE(b->checked);
  EXPECT_FALSE(a->checked);
  Click(*a);
  EXPECT_TRUE(a->checked);
  EXPECT_FALSE(b->checked);
  EXPECT_EQ(owner.commands, (std::vector<int32_t>{3003, 3003, 3002}));
}

// Both presses start inside the Edit tab; only the release point differs, 3 px past the allowance
// and then 1 px within it. Nothing is pumped before the checks, so the tab's id must arrive
// directly and not through the queue.
TEST_F(ToolbarClicks, AReleaseUpToFourUnitsOutsideTheTabSelectsIt) {
  const LToolbarTab& edit = bar.tabs[2];
  const int32_t y = bar.metrics.tabTop + 3;
  bar.OnLButtonDown(edit.x + 3, y);
  bar.OnLButtonUp(edit.x + edit.width + bar.H(4) + 3, y);
  EXPECT_EQ(bar.currentTab, 1) << "too far away";
  bar.OnLButtonDown(edit.x + 3, y);
  bar.OnLButtonUp(edit.x + edit.width + bar.H(4) - 1, y);
  EXPECT_EQ(bar.currentTab, 2);
  EXPECT_EQ(owner.commands, (std::vector<int32_t>{4})) << "the tab's id, sent";
}

TEST_F(ToolbarClicks, ABalloonForAnItemWithoutRoomPointsAtTheOverflowButton) {
  // At 240 px the row has no room for 2007, while the overflow button, last in the tab's items, is
  // laid out.
  PlatformSetWindowPos(bar.hwnd, 0, 0, 0, 240, bar.GetHeight(), SWP_NOZORDER);
  Pump();
  Lay();
  const LToolbarItem& overflow = bar.CurrentTab()->items.back();
  ASSERT_TRUE(overflow.laidOut);
  LToolbarItem* dropped = Item(2007);
  ASSERT_FALSE(dropped->laidOut);
  bar.ShowItemBalloon(2007, u"Here", u"Title");
  EXPECT_EQ(bar.balloon.itemRect.left, overflow.x);
  // Cleared so that a left of 0 after the next call proves that no balloon was placed.
  bar.balloon.itemRect = {};
  bar.SetItemFlag(2006, true);
  bar.ShowItemBalloon(2006, u"Hidden", u"Title");
  EXPECT_EQ(bar.balloon.itemRect.left, 0) << "nothing for a hidden item";
}

// The loop stops at 20 records, where the menu still has entries; one more makes 21 and empties
// it. The no-room flags are set by hand on every tab, so the empty list can't come from tabs that
// fit.
TEST_F(LBareToolbar, WithTwentyOneTabRecordsTheHiddenTabsMenuStaysShut) {
  while (bar.TabCount() + 1 < 20) bar.AddTab(u"More");
  for (LToolbarTab& tab : bar.tabs) tab.flags |= kTabNoRoom;
  EXPECT_FALSE(bar.HiddenTabsMenuEntries().empty());
  bar.AddTab(u"One too many");
  bar.tabs.back().flags |= kTabNoRoom;
  EXPECT_EQ(bar.TabCount() + 1, 21);
  EXPECT_TRUE(bar.HiddenTabsMenuEntries().empty());
}

// The Customize dialog, run modeless so the test can tick its rows.
class CustomizeDialog : public LOwnedToolbar {
 protected:
  // The window works with dlg through its creation parameter, so the tests destroy the window
  // before dlg goes out of scope.
  PlatformWindow Open(LCustomizeToolbarDialog* dlg) {
    const std::vector<uint8_t> bytes = CustomizeToolbarTemplate();
    return PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), dialog, &WindowDialogProc,
                                             reinterpret_cast<int64_t>(dlg));
  }
  // A list view keeps its check box as a state image index in bits 12 to 15: 1 is unticked and 2
  // ticked, so on sends 0x2000 and off 0x1000. The mask leaves the row's other state alone.
  static void Tick(PlatformWindow list, int32_t row, bool on) {
    LListViewItem state;
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = (on ? 2u : 1u) << 12;
    PlatformSendMessage(list, LVM_SETITEMSTATE, static_cast<uint64_t>(row), reinterpret_cast<int64_t>(&state));
  }
};

TEST_F(CustomizeDialog, ARowTickedAndUntickedBeforeOkIsNotStored) {
  const std::vector<LToolbarItem> offered = bar.CollectCustomizableItems();
  std::vector<uint8_t> chosen(offered.size(), 0);
  // Row 2 is chosen before the dialog opens and must survive it untouched.
  chosen[2] = 1;
  LCustomizeToolbarDialog dlg(offered, &chosen, bar.favoritesTab);
  const PlatformWindow window = Open(&dlg);
  ASSERT_NE(window, 0u);
  const PlatformWindow list = PlatformGetDlgItem(window, kCustomizeListId);
  EXPECT_EQ(PlatformSendMessage(list, LVM_GETITEMCOUNT, 0, 0), static_cast<int64_t>(offered.size()));
  Tick(list, 0, true);
  EXPECT_EQ(chosen[0], 1);
  Tick(list, 0, false);
  Tick(list, 4, true);
  // Rows 2 and 4 remain. They are 2005 and 2007 in the offered order, which gives the stored text
  // below.
  EXPECT_EQ(chosen, (std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 0, 0}));
  bar.StoreCustomizedFavorites(offered, chosen);
  LStringW value;
  ReadSettingStringAlloc(u"TabbedToolBar", u"Items", u"", &value);
  EXPECT_EQ(U8(value.c_str()), "2005,2007,");
  PlatformDestroyWindow(window);
}

TEST_F(CustomizeDialog, TheLayoutBoxGivesTheListTheRoomAndKeepsTheButtonsBottomRight) {
  const std::vector<LToolbarItem> offered = bar.CollectCustomizableItems();
  std::vector<uint8_t> chosen(offered.size(), 1);
  LCustomizeToolbarDialog dlg(offered, &chosen, bar.favoritesTab);
  const PlatformWindow window = Open(&dlg);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(dlg.rootBox.HasRows());
  // Goes through screen coordinates to the dialog's client area, so the results compare directly
  // with w and h.
  auto placed = [&](int32_t id) {
    LRect r;
    PlatformGetWindowRect(PlatformGetDlgItem(window, id), &r);
    LPoint topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
    PlatformScreenToClient(window, &topLeft);
    PlatformScreenToClient(window, &bottomRight);
    return LRect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  };
  // Two sizes show that the list grows with the dialog. At 700 by 420 Cancel must end beyond 525
  // and the list be taller than 210; at 1000 by 640 the bounds are 750 and 320.
  for (auto [w, h] : {std::pair{700, 420}, {1000, 640}}) {
    dlg.Layout(0, 0, w, h);
    const LRect list = placed(kCustomizeListId), box = placed(kCustomizeDefaultTabId);
    const LRect ok = placed(1), cancel = placed(2);
    const int32_t margin = LayoutDluX(&dlg, 7);
    EXPECT_EQ(list.left, margin) << w;
    EXPECT_EQ(list.right, w - margin) << w;
    EXPECT_LT(list.bottom, box.top) << w;
    EXPECT_LT(box.bottom, ok.top) << w;
    EXPECT_LT(ok.right, cancel.left) << w;
    EXPECT_GT(cancel.right, w * 3 / 4) << "the buttons sit at the right";
    EXPECT_LE(cancel.bottom, h - LayoutDluY(&dlg, 7) + 1) << w;
    EXPECT_GT(list.bottom - list.top, h / 2) << "the list takes the room";
  }
  // Saves a picture on request and checks nothing. The loop left the controls placed for 1000 by
  // 640, so they are first laid out for the real client size.
  if (const char* path = std::getenv("RODUVIDO_CUSTOMIZE_PNG")) {
    LRect client;
    PlatformGetClientRect(window, &client);
    dlg.Layout(0, 0, client.Width(), client.Height());
    PlatformShowWindow(window, SW_SHOW);
    PlatformRedrawWindow(window, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    PlatformSaveWindowScreenshot(window, path);
  }
  PlatformDestroyWindow(window);
}

// The first dialog stores the choice and the second must read it back. Unchecking writes 1; the
// reads fall back to 0, so a missing value would fail the check.
TEST_F(CustomizeDialog, DefaultTabIsFavoritesOnlyWhenTheBoxIsChecked) {
  const std::vector<LToolbarItem> offered = bar.CollectCustomizableItems();
  std::vector<uint8_t> chosen(offered.size(), 0);
  {
    LCustomizeToolbarDialog dlg(offered, &chosen, bar.favoritesTab);
    const PlatformWindow window = Open(&dlg);
    EXPECT_FALSE(IsChecked(&dlg, kCustomizeDefaultTabId)) << "missing means 1, and Favorites is not tab 1";
    SetChecked(&dlg, kCustomizeDefaultTabId, true);
    EXPECT_TRUE(dlg.OnOK());
    EXPECT_EQ(ReadSettingInt(u"TabbedToolBar", u"DefaultTab", 0), bar.favoritesTab);
    PlatformDestroyWindow(window);
  }
  LCustomizeToolbarDialog again(offered, &chosen, bar.favoritesTab);
  const PlatformWindow window = Open(&again);
  EXPECT_TRUE(IsChecked(&again, kCustomizeDefaultTabId));
  SetChecked(&again, kCustomizeDefaultTabId, false);
  again.OnOK();
  EXPECT_EQ(ReadSettingInt(u"TabbedToolBar", u"DefaultTab", 0), 1);
  PlatformDestroyWindow(window);
  EXPECT_EQ(LCustomizeToolbarDialog::RowDescription(offered[1]), u"Split clip (S)") << "the key text follows";
}

}  // namespace

namespace {

using namespace toolbar_test;

TEST_F(LOwnedToolbar, TheMainLoopsKeysReachTheProgramToolbar) {
  EXPECT_FALSE(OfferKeyToProgramToolbar(WM_SYSKEYUP, VK_MENU)) << "no toolbar yet";
  // The program toolbar is a shared pointer to this test's bar, so it must be set back to null
  // before the bar is destroyed.
  SetProgramToolbar(&bar);
  // With altAlone off, this Alt release is taken but does no more than arm the flag for the next
  // one.
  bar.altAlone = false;
  EXPECT_TRUE(OfferKeyToProgramToolbar(WM_SYSKEYUP, VK_MENU)) << "Alt right after the full menu closed";
  EXPECT_TRUE(bar.altAlone) << "the next lone Alt opens it";
  EXPECT_FALSE(OfferKeyToProgramToolbar(WM_KEYDOWN, 'A'));
  SetProgramToolbar(nullptr);
}

}  // namespace

namespace {

using namespace toolbar_test;

TEST_F(ToolbarClicks, AnItemsTooltipNamesItsShortcutInTheControlsTipWindow) {
  LToolbarItem* split = Item(2004);
  bar.OnMouseMove(split->x + 5, split->y + 10);
  EXPECT_TRUE(split->hover);
  EXPECT_EQ(bar.tooltipText, u"Split clip (S)");
  EXPECT_NE(bar.tipWindow, 0u);
  EXPECT_EQ(bar.tipWindowText, u"Split clip (S)");
  // Leaving must clear both the item's hover and the tip window's text.
  bar.OnMouseLeave();
  EXPECT_FALSE(split->hover);
  EXPECT_TRUE(bar.tipWindowText.empty());
}

}  // namespace
