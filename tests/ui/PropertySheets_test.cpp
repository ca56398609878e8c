/*
 * Runs three-page property sheets through whole sessions and checks which pages are asked to
 * apply, what closes the sheet and how the dark theme paints. RunPropertySheet returns only when
 * the sheet has closed, so each test queues its steps with PlatformScriptInput first and they act
 * on the live sheet during that call. Checks after the call read its result and the counters the
 * pages kept.
 */
#include "ui/window/PropertySheets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/Tooltip.h"
#include "ui/dark/DarkTabStrip.h"

namespace {

constexpr int32_t kPageDialog = 64710;

class LTestPage : public LPropertyPage {
 public:
  // The count goes up before the answer is given, so a refused apply counts as well.
  bool OnOK() override {
    ++applies;
    return acceptApply;
  }
  void OnSetActive() override { ++shown; }
  bool acceptApply = true;
  int32_t applies = 0;
  int32_t shown = 0;
};

void AddPageDialog() {
  static const LDialogTableItem items[] = {
      {u"Static", -1, u"Preview quality:", WS_CHILD | WS_VISIBLE, 0, 7, 9, 70, 10},
      {u"Edit", 100, u"75", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 80, 7, 40, 14},
  };
  // All three pages are made from this one template, so control 100 exists on each of them and has
  // to be named together with its page.
  static const LDialogTable table = {kPageDialog, WS_CHILD | DS_CONTROL, 0, 0, 0, 200, 90, u"", 0, items, 2};
  int32_t clash = 0;
  PlatformAddDialogTables(&table, 1, &clash);  // a second run finds it there
}

PlatformWindow SheetWindow() { return PlatformGetActiveWindow(); }

// Captures the whole sheet to read one pixel. A failed size query or a point beyond the right or
// bottom edge gives 0xFFFFFFFF, which no 24-bit colour can equal. Coordinates must not be
// negative.
uint32_t PixelAt(PlatformWindow sheet, int32_t x, int32_t y) {
  int32_t w = 0, h = 0;
  if (!PlatformWindowSurfaceSize(sheet, &w, &h) || x >= w || y >= h) return 0xFFFFFFFF;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  PlatformCaptureWindow(sheet, px.data(), w, h);
  const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];  // 0x00BBGGRR
}

class PropertySheets : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    AddPageDialog();
    // Pages are numbered in the order they are added: Display 0, Audio 1, Disk 2. The tests select
    // pages by these numbers.
    ASSERT_TRUE(AddPropertyPage(&sheet, &display, kPageDialog, u"Display"));
    ASSERT_TRUE(AddPropertyPage(&sheet, &audio, kPageDialog, u"Audio"));
    ASSERT_TRUE(AddPropertyPage(&sheet, &disk, kPageDialog, u"Disk"));
  }
  void TearDown() override {
    // Steps left over from a test that stopped early must not run against the next test's sheet.
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
  LPropertySheet sheet;
  LTestPage display, audio, disk;
};

TEST_F(PropertySheets, ARefusedApplyKeepsTheSheetAndPageCommandsDoNotEndIt) {
  audio.acceptApply = false;
  PlatformScriptInput([this] {
    PlatformWindow s = SheetWindow();
    EXPECT_EQ(PlatformGetProp(s, kSheetDarkProp), 0);
    // Audio has to be shown first, because its window does not exist until then and the messages
    // below go to it.
    PlatformSendMessage(s, PSM_SETCURSEL, 1, 0);
    // OK and Cancel sent to a page stay there.
    PlatformSendMessage(audio.hwnd, WM_COMMAND, IDOK, 0);
    PlatformSendMessage(audio.hwnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(PlatformIsWindow(audio.hwnd));
    // This click reaches Audio's OnOK, which refuses, so the sheet is still open when the second
    // script runs.
    PlatformSendMessage(PlatformGetDlgItem(s, IDOK), BM_CLICK, 0, 0);
  });
  PlatformScriptInput([this] {
    EXPECT_TRUE(PlatformIsWindow(audio.hwnd)) << "OnOK false keeps the sheet open";
    EXPECT_EQ(audio.applies, 1);
    audio.acceptApply = true;
    audio.End(IDOK);  // a page closes the sheet through its own End
  });
  EXPECT_TRUE(RunPropertySheet(&sheet, 0, 0));
  // One refused apply from the OK click plus one accepted through End.
  EXPECT_EQ(audio.applies, 2);
  EXPECT_EQ(disk.applies, 0) << "a page never shown is never asked";
  // A finished run leaves the sheet without pages.
  EXPECT_EQ(sheet.pageCount, 0);
}

TEST_F(PropertySheets, DarkSheetsFollowThePageInTheirTabStripAndBalloonsBringTheirPage) {
  sheet.darkTheme = true;
  PlatformScriptInput([this] {
    PlatformWindow s = SheetWindow();
    EXPECT_EQ(PlatformGetProp(s, kSheetDarkProp), 1);
    auto tab = static_cast<PlatformWindow>(PlatformSendMessage(s, PSM_GETTABCONTROL, 0, 0));
    LDarkTabStrip* strip = DarkTabStripOf(tab);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->selected, 2) << "the start page";
    EXPECT_EQ(strip->pageCount, 3);
    EXPECT_EQ(audio.hwnd, 0u) << "pages are made when first shown";
    // Showing the balloon switches the sheet from Disk to Audio, which also creates Audio's
    // window.
    ASSERT_TRUE(ShowBalloonOnPage(&audio, 100, u"Out of range", u"Type a number from 1 to 100."));
    EXPECT_EQ(static_cast<PlatformWindow>(PlatformSendMessage(s, PSM_GETCURRENTPAGEHWND, 0, 0)), audio.hwnd);
    EXPECT_EQ(strip->selected, 1);
    EXPECT_TRUE(PlatformIsWindowVisible(audio.balloon.tip));
    // Pending paint messages are worked off before the pixel is read.
    LPlatformMessage m;
    while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
    LRect page;
    PlatformGetWindowRect(audio.hwnd, &page);
    // Four pixels in from the bottom right corner is clear of the label and the edit box, which
    // sit at the top left of the page.
    LPoint at{page.right - 4, page.bottom - 4};
    PlatformScreenToClient(s, &at);
    EXPECT_EQ(PixelAt(s, at.x, at.y), kDarkSheetFace) << "the page paints the dark face";
    if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
      PlatformSaveWindowScreenshot(s, (std::string(dir) + "/dark-sheet.png").c_str());
    PlatformSendMessage(s, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_FALSE(RunPropertySheet(&sheet, 0, 2));
  // The balloon was the one thing that showed Audio.
  EXPECT_EQ(audio.shown, 1);
}

}  // namespace
