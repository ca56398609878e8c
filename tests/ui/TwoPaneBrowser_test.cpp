/*
 * Tests a browser with two panes that folds to a single pane when it is narrow, and the layout
 * cells beneath it. A small subclass supplies a label for each pane and counts how often the
 * second is shown. The fixture creates the browser inside a dialog, and the tests set its width in
 * characters and check which controls are visible. The last test works on the cells alone, without
 * a window, and checks their minimum sizes and who deletes them.
 */
#include "ui/window/TwoPaneBrowser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageQueue.h"
#include "platform/WindowPaint.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "ui/layout/LayoutFoldingCells.h"
#include "ui/window/DialogItems.h"

namespace {

constexpr int32_t kFolderList = 600;
constexpr int32_t kItemList = 601;

// Folders in the first pane, sounds in the second.
class LSoundBrowser final : public LTwoPaneBrowser {
 public:
  // The labels are created before the base class runs its own set-up, so they exist by the time it
  // looks for them.
  void OnInitDialog() override {
    CreateDialogControl(this, kFolderList, u"Static", u"Ambience  Foley  Music", WS_CHILD | WS_VISIBLE | WS_BORDER, 0);
    CreateDialogControl(this, kItemList, u"Static", u"rain.wav  door.wav", WS_CHILD | WS_VISIBLE | WS_BORDER, 0);
    LTwoPaneBrowser::OnInitDialog();
  }
  LLayoutCell* MakeFirstContent() override { return new LLayoutControlCell(kFolderList, 120, 80, 100, 100, 0, 0); }
  LLayoutCell* MakeSecondContent() override { return new LLayoutControlCell(kItemList, 160, 80, 100, 100, 0, 0); }
  void OnSecondPaneShown() override { ++secondShown; }
  int32_t secondShown = 0;
};

class TwoPaneBrowsers : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    parent.darkTheme = 0;
    browser.darkTheme = 0;
    LDialogTable table{0, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 400, 200, u"Sounds", 0, nullptr, 0};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    // The parent object travels as the creation parameter, and the check after this call confirms
    // that its handle was filled in. The browser can only be created once that has happened.
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&parent));
    ASSERT_NE(parent.hwnd, 0u);
    ASSERT_TRUE(browser.Create(&parent));
  }
  void TearDown() override {
    // The browser goes first, while the window that contains it still exists.
    PlatformDestroyWindow(browser.hwnd);
    PlatformDestroyWindow(parent.hwnd);
  }
  // Lays the browser out over a width holding that many average characters.
  void SizeTo(int32_t characters) {
    // An average character is 4 horizontal dialog units wide, so 60 characters are 240 units.
    // Converting through the browser keeps the test independent of the font's pixel size.
    const int32_t width = LayoutDluX(&browser, characters * 4);
    PlatformSetWindowPos(browser.hwnd, 0, 0, 0, width, 300, SWP_NOZORDER);
    browser.LayoutScrolled();
  }
  void Capture(const char* name) {
    const char* dir = std::getenv("RODUVIDO_SHOTS");
    if (!dir) return;
    PlatformUpdateWindow(parent.hwnd);
    // Pending messages are handled first so that the screenshot shows the finished painting.
    // Without the environment variable the whole step is skipped.
    LPlatformMessage m;
    while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
    PlatformSaveWindowScreenshot(parent.hwnd, (std::string(dir) + "/" + name).c_str());
  }
  bool Shown(int32_t id) { return PlatformIsWindowVisible(PlatformGetDlgItem(browser.hwnd, id)); }
  LWindow parent;
  LSoundBrowser browser;
};

// The limit itself belongs to the folded side: 60 characters fold and 61 do not. When folded, the
// browser starts on the first pane, so there is no Back button yet.
TEST_F(TwoPaneBrowsers, ClassPointSixFoldsAndAboveItBothPanesShow) {
  SizeTo(60);
  EXPECT_TRUE(browser.Folded()) << "exactly at the threshold";
  EXPECT_TRUE(Shown(kFolderList));
  EXPECT_FALSE(Shown(kItemList));
  EXPECT_FALSE(Shown(kBrowserBackId));
  SizeTo(61);
  EXPECT_FALSE(browser.Folded());
  EXPECT_TRUE(Shown(kFolderList));
  EXPECT_TRUE(Shown(kItemList));
  EXPECT_FALSE(Shown(kBrowserBackId));
}

TEST_F(TwoPaneBrowsers, ShowSecondPaneSwapsAndShowsBackWhichReturns) {
  SizeTo(50);
  browser.secondText = u"Ambience";
  browser.RefillSecondPane();
  browser.ShowSecondPane();
  EXPECT_EQ(browser.secondShown, 1);
  EXPECT_FALSE(Shown(kFolderList));
  EXPECT_TRUE(Shown(kItemList));
  EXPECT_TRUE(Shown(kBrowserBackId));
  char16_t text[32] = {};
  PlatformGetDlgItemText(browser.hwnd, kBrowserBackId, text, 32);
  EXPECT_EQ(std::u16string(text), u" Back");
  Capture("browser-folded.png");

  // Width wins over the chosen pane: once both fit, both are shown and Back disappears.
  SizeTo(120);
  EXPECT_TRUE(Shown(kFolderList)) << "widening shows both whatever the pane";
  EXPECT_TRUE(Shown(kItemList));
  EXPECT_FALSE(Shown(kBrowserBackId));
  Capture("browser-wide.png");

  SizeTo(50);
  // Sends what a click on the Back button would send, with the control id in the low word and a
  // notification code of 0.
  PlatformSendMessage(browser.hwnd, WM_COMMAND, kBrowserBackId, 0);
  EXPECT_TRUE(Shown(kFolderList));
  EXPECT_FALSE(Shown(kItemList));
  EXPECT_FALSE(Shown(kBrowserBackId));
  EXPECT_TRUE(browser.secondText.empty()) << "Back resets the second pane's line";
}

TEST(FoldingCells, AHolderWithFixedWidthHidesItsItemsMinimumAndASecondFirstIsDeleted) {
  // A spacer of 200 by 40 that sets a flag when it is destroyed, which makes a deletion by its
  // owner visible to the test.
  struct LProbe final : LLayoutSpacer {
    LProbe(bool* gone) : LLayoutSpacer(200, 40, 0, 0, 1, 1), gone(gone) {}
    ~LProbe() override { *gone = true; }
    bool* gone;
  };
  bool firstGone = false, offeredGone = false;
  LLayoutHolderCell holder;
  holder.fixedWidth = true;
  LLayoutCell* item = new LProbe(&firstGone);
  EXPECT_EQ(holder.SetItem(item), item);
  holder.MeasureFull();
  // A fixed width holder reports no minimum width, so a wide item cannot force its surroundings
  // wider. The height of 40 still passes through.
  EXPECT_EQ(holder.minWidth, 0);
  EXPECT_EQ(holder.minHeight, 40);
  holder.fixedWidth = false;
  holder.MeasureFull();
  EXPECT_EQ(holder.minWidth, 200);

  LLayoutFoldingPair pair(nullptr, 0.6);
  LLayoutCell* first = new LLayoutSpacer(10, 10, 100, 100, 1, 1);
  EXPECT_EQ(pair.SetFirst(first), first);
  // The pair keeps its first item and returns it. The newly offered cell is deleted at once, so a
  // caller must go on with the returned pointer, not the one it passed in.
  EXPECT_EQ(pair.SetFirst(new LProbe(&offeredGone)), first);
  EXPECT_TRUE(offeredGone);
  pair.Measure(1.0);
  EXPECT_FALSE(pair.measured) << "nothing is measured until both items exist";
  pair.SetSecond(new LLayoutSpacer(20, 10, 100, 100, 1, 1));
  // Equal to the break point of 0.6 counts as folded, so only the first item's width of 10
  // applies. At 1.0 the two stand side by side and need 10 + 20 = 30.
  pair.Measure(0.6);
  EXPECT_TRUE(pair.folded);
  EXPECT_EQ(pair.minWidth, 10) << "folded on the first item";
  pair.Measure(1.0);
  EXPECT_FALSE(pair.folded);
  EXPECT_EQ(pair.minWidth, 30);
  EXPECT_EQ(pair.breakPoint, 0.6);
}

}  // namespace
