/*
 * Tests the tool tip helpers against real platform windows: control tips with shortcut keys,
 * balloons, a tip that follows a point, and menu command tips. The fixture builds a top window, a
 * child page and two edits, and lends the page's handle to an LWindow for the helpers that need
 * one. Virtual time is started before any window exists and stopped after the last is destroyed.
 * Several tests minimise the top window, because tips have to vanish or refuse to open when their
 * owner is no longer shown.
 */
#include "ui/control/ToolTips.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Monitors.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "ui/KeyInput.h"
#include "platform/Menu.h"
#include "ui/control/MenuTips.h"
#include "ui/preview/TrackingToolTip.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/WindowBase.h"

namespace {

// A top window with a child dialog holding two edits (ids 40 and 41).
class ToolTips : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    PlatformRegisterStandardControls();
    LWindowClass wc;
    wc.name = u"ToolTipsTestWindow";
    wc.proc = &PlatformDefWindowProc;
    wc.background = 0xF0F0F0;
    PlatformRegisterClass(wc);
    top = PlatformCreateWindow(0, u"ToolTipsTestWindow", u"Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 200,
                               0, 0, nullptr);
    page = PlatformCreateWindow(0, u"ToolTipsTestWindow", u"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 120, top, 7,
                                nullptr);
    for (int32_t id : {40, 41})
      PlatformCreateWindow(0, kEditClassName, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20 + (id - 40) * 30, 120, 22,
                           page, static_cast<uint64_t>(id), nullptr);
    dialog.hwnd = page;
  }
  void TearDown() override {
    // The tip window exists only if a test added a tool, so the handle may still be 0.
    if (tooltip) PlatformDestroyWindow(tooltip);
    // The LWindow only borrowed the page's handle. It is cleared before the page goes away with
    // its parent, so no stale handle is left in it.
    dialog.hwnd = 0;
    PlatformDestroyWindow(top);
    PlatformStopVirtualTime();
  }
  LWindow dialog;
  PlatformWindow top = 0, page = 0, tooltip = 0;
};

TEST_F(ToolTips, AControlInTheKeyTableShowsItsKeyInParentheses) {
  // Control 40 has two keys, and the first in the table is the one shown: Ctrl+P, not Shift+Q.
  const LKeyBinding keys[] = {{kKeyCtrl | 'P', 40}, {kKeyShift | 'Q', 40}};
  SetToolTipText(&dialog, &tooltip, 40, u"Play", keys, 2);
  EXPECT_EQ(tooltip, 0u) << "no window before the first tool";
  const LToolTipPair pairs[] = {{40, u"Play"}, {41, u"Volume"}, {99, u"Missing"}};
  // Creates the tip window on first use and stores its handle through the pointer. Control 99 does
  // not exist on the page, so three pairs give two tools.
  AddToolTips(&dialog, &tooltip, pairs, 3, keys, 2);
  ASSERT_NE(tooltip, 0u);
  EXPECT_EQ(PlatformSendMessage(tooltip, TTM_GETTOOLCOUNT, 0, 0), 2) << "the missing control is skipped";
  struct Case {
    int32_t id;
    const char16_t* text;
    const char16_t* shown;
  } cases[] = {{40, u"Play", u"Play (Ctrl+P)"}, {41, u"Volume", u"Volume"}};
  for (const Case& c : cases)
    EXPECT_EQ(GetToolTipText(tooltip, page, PlatformGetDlgItem(page, c.id)), c.shown) << c.id;
  SetToolTipText(&dialog, &tooltip, 41, u"Louder", keys, 2);
  EXPECT_EQ(GetToolTipText(tooltip, page, PlatformGetDlgItem(page, 41)), u"Louder");
  const std::u16string longText(300, u'x');
  // The result is cut to 259 characters in total, although the text alone has 300 and control 40
  // has a key to append.
  EXPECT_EQ(ShortcutTipText(longText.c_str(), 40, keys, 2).size(), 259u);
}

TEST_F(ToolTips, MinimisingTheTopWindowEndsTheBalloonForGood) {
  LBalloonTip balloon;
  ASSERT_TRUE(ShowBalloonTipOnItem(page, &balloon, 40, u"Only digits", TTI_ERROR, u"Unacceptable character"));
  // The handle is copied because the balloon's own field is zeroed when the tip closes, and the
  // copy is needed to check that the window itself is gone.
  const PlatformWindow tip = balloon.tip;
  PlatformShowWindow(top, SW_MINIMIZE);
  EXPECT_EQ(balloon.tip, 0u);
  EXPECT_FALSE(PlatformIsWindow(tip));
  PlatformShowWindow(top, SW_RESTORE);
  EXPECT_EQ(balloon.tip, 0u) << "restoring does not bring it back";
  // A second balloon closes the first.
  ASSERT_TRUE(ShowBalloonTipOnItem(page, &balloon, 40, u"First", TTI_INFO, nullptr));
  const PlatformWindow first = balloon.tip;
  ASSERT_TRUE(ShowBalloonTipOnItem(page, &balloon, 41, u"Second", TTI_INFO, nullptr));
  EXPECT_FALSE(PlatformIsWindow(first));
  DestroyBalloonTip(&balloon);
}

TEST_F(ToolTips, ATrackingTipAtTheRightEdgeMovesLeft) {
  LMonitorInfo monitor;
  ASSERT_TRUE(PlatformGetMonitorInfo(PlatformPrimaryMonitor(), &monitor));
  LTrackingToolTip tip;
  const int32_t y = monitor.work.top + 100;
  // The asked position leaves only 10 pixels before the right edge of the work area. The tip is
  // wider than that, so it has to be shifted left to fit.
  ASSERT_TRUE(MoveTrackingToolTip(page, tip, u"Click to visit our website", monitor.work.right - 10, y));
  LRect r;
  PlatformGetWindowRect(tip.tip, &r);
  EXPECT_LE(r.right, monitor.work.right);
  EXPECT_GT(r.Width(), 10);
  EXPECT_EQ(KeepTipOnScreenX(monitor.work.left + 5, y, 50), monitor.work.left + 5) << "room enough: unmoved";
  // The return value tells whether the text was sent, so repeating the current text gives false.
  EXPECT_FALSE(SetTrackingToolTipText(tip, u"Click to visit our website")) << "unchanged: not sent again";
  EXPECT_TRUE(SetTrackingToolTipText(tip, u"Click to edit show position"));
  char16_t shown[64] = {};
  GetTrackingToolTipText(tip, shown, 64);
  EXPECT_EQ(std::u16string(shown), u"Click to edit show position");
  // Minimising the top window hides the page as well, and a tip is not moved or shown for a hidden
  // owner.
  PlatformShowWindow(top, SW_MINIMIZE);
  EXPECT_FALSE(MoveTrackingToolTip(page, tip, u"Hidden", 10, y));
  DestroyTrackingToolTip(tip);
}

}  // namespace

namespace {

// The fixture is usable here because every unnamed namespace in a source file is the same one.
TEST_F(ToolTips, AMenuCommandPickedWithTheMouseShowsItsTip) {
  LMenuTipList tips;
  tips.Add(1002, u"Saves the project");
  tips.Add(1003, u"");
  // The test calls OnMenuSelect directly below, so attaching is checked only for success.
  ASSERT_TRUE(tips.Attach(&dialog));  // the window's WM_MENUSELECT record calls OnMenuSelect
  struct Case {
    uint32_t flags;
    uint16_t command;
    bool shown;
  } cases[] = {{MF_MOUSESELECT, 1002, true},
               {MF_MOUSESELECT | MF_POPUP, 1002, false},
               {0, 1002, false},  // by keyboard
               {MF_MOUSESELECT, 1003, false},
               {MF_MOUSESELECT, 1004, false}};
  // The first case shows the tip and the later ones run with the same list, so they also check
  // that a shown tip is hidden again.
  for (const Case& c : cases) {
    // Packs the value as WM_MENUSELECT does: flags in the high word, command in the low word. The
    // shift binds tighter than the or.
    tips.OnMenuSelect(uint64_t{c.flags} << 16 | c.command);
    EXPECT_EQ(tips.tip && PlatformIsWindowVisible(tips.tip), c.shown) << c.flags << " " << c.command;
  }
}

}  // namespace

namespace {

TEST_F(ToolTips, ABalloonAtAPointNeedsAShownOwnerAndEndsOnAKey) {
  LBalloonTip balloon;
  const PlatformWindow edit = PlatformGetDlgItem(page, 41);
  ASSERT_TRUE(ShowBalloonTipAt(page, &balloon, edit, u"Drag the handle", 200, 150, u"Tip"));
  LRect r;
  PlatformGetWindowRect(balloon.tip, &r);
  EXPECT_TRUE(PlatformIsWindowVisible(balloon.tip));
  // Compares the balloon's centre with x = 200 and allows one full balloon width to either side,
  // since its exact placement depends on its size.
  EXPECT_LE(std::abs(r.left + r.Width() / 2 - 200), r.Width()) << "near the point";
  // The key goes to the edit the balloon belongs to, not to the balloon window, and still ends it.
  PlatformSendMessage(edit, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(balloon.tip, 0u);
  PlatformShowWindow(top, SW_MINIMIZE);
  EXPECT_FALSE(ShowBalloonTipAt(page, &balloon, edit, u"Hidden", 200, 150, nullptr));
  EXPECT_EQ(balloon.tip, 0u);
}

}  // namespace
