// Toggle buttons' checked bit in their window data, the control background
// by theme, and whether a window's own vertical bar shows.
#include "ui/control/ControlUtilities.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/WindowBase.h"

namespace {

// The two tests drive windows made through the platform layer and read the results back from those
// windows. The first compiles a dialog with a single owner-drawn button, then for each case plants
// a value in the button's user data, calls the helper and compares both the stored value and the
// pending repaint. The second asks about the vertical bar of two windows that differ in WS_VSCROLL
// alone. Each test destroys its own windows.
TEST(ControlUtilities, ToggleButtonsChangeTheirBitAndRepaintOnlyWhenNeeded) {
  PlatformRegisterStandardControls();
  static const LDialogTableItem kItems[] = {
      {u"Button", 40, u"Loop", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 4, 4, 40, 14}};
  LWindow owner;
  owner.darkTheme = 0;
  LDialogTable table{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 40, u"Owner", 0, kItems, 1};
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                    reinterpret_cast<int64_t>(&owner));
  ASSERT_NE(owner.hwnd, 0u);
  const PlatformWindow button = PlatformGetDlgItem(owner.hwnd, 40);
  ASSERT_NE(button, 0u);
  // Checked is the bit of value 2, and the other bits must survive a change: clearing 6 leaves 4,
  // and setting 0x10 gives 0x12. Where before equals after, no repaint may be pending.
  struct Case {
    int64_t before;
    int set;  // -1 clear, 0 set unchecked, 1 set checked
    int64_t after;
    bool repainted;
  } cases[] = {
      {0, 1, 2, true},      {2, 1, 2, false},  {2, 0, 0, true},     {0, 0, 0, false},
      {4, 0, 4, true},      {2, -1, 0, true},  {0, -1, 0, false},   {6, -1, 4, true},
      {0x10, 1, 0x12, true},
  };
  for (const Case& c : cases) {
    PlatformSetWindowLong(button, GWLP_USERDATA, c.before);
    // Empties the update region, so that a region found after the call can only come from the
    // helper.
    PlatformValidateRect(button, nullptr);
    if (c.set < 0) ClearToggleButton(&owner, 40);
    else SetToggleButton(&owner, 40, c.set == 1);
    LRect update;
    EXPECT_EQ(PlatformGetWindowLong(button, GWLP_USERDATA), c.after) << c.before << " " << c.set;
    EXPECT_EQ(PlatformGetUpdateRect(button, &update), c.repainted) << c.before << " " << c.set;
  }
  ClearToggleButton(&owner, 99);  // no such item: nothing happens
  owner.darkTheme = 0;
  EXPECT_EQ(GetControlBackColour(&owner), PlatformGetSysColor(COLOR_BTNFACE));
  owner.darkTheme = 1;
  EXPECT_EQ(GetControlBackColour(&owner), 0x4B4B4Bu);
  PlatformDestroyWindow(owner.hwnd);
}

TEST(ControlUtilities, NoVerticalBarShowsWithoutTheStyleOrWhileHidden) {
  LWindowClass windowClass;
  windowClass.name = u"BarTestWindow";
  windowClass.proc = &PlatformDefWindowProc;
  PlatformRegisterClass(windowClass);
  const PlatformWindow plain =
      PlatformCreateWindow(0, u"BarTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, nullptr);
  const PlatformWindow scrolled = PlatformCreateWindow(0, u"BarTestWindow", u"", WS_POPUP | WS_VISIBLE | WS_VSCROLL,
                                                       0, 0, 100, 100, 0, 0, nullptr);
  EXPECT_FALSE(IsVScrollBarShown(plain));
  // A window handle of 0 answers false as well.
  EXPECT_FALSE(IsVScrollBarShown(0));
  LScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE;
  // A range up to 500 with a page of 100 leaves something to scroll, so the answer below rests on
  // the bar being hidden and not on an empty range.
  info.max = 500;
  info.page = 100;
  PlatformSetScrollInfo(scrolled, SB_VERT, info, false);
  PlatformShowScrollBar(scrolled, SB_VERT, false);
  EXPECT_FALSE(IsVScrollBarShown(scrolled)) << "a hidden bar";
  PlatformDestroyWindow(plain);
  PlatformDestroyWindow(scrolled);
}

}  // namespace
