#include "ui/control/TabStrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PumpUntil.h"
#include "ToolbarFixture.h"
#include "ui/control/LpcWindowClass.h"

namespace {

using namespace toolbar_test;

TEST(TabStripMetrics, FollowTheStripHeight) {
  struct Case {
    int32_t height, edge, inner, content, close, gap;
  } cases[] = {{20, 1, 2, 12, 8, 2}, {5, 1, 1, 2, 1, 1}};
  for (const Case& c : cases) {
    LTabStrip strip;
    strip.height = c.height;
    EXPECT_EQ(strip.EdgeMargin(), c.edge) << c.height;
    EXPECT_EQ(strip.InnerMargin(), c.inner) << c.height;
    EXPECT_EQ(strip.ContentHeight(), c.content) << c.height;
    EXPECT_EQ(strip.CloseButtonSize(), c.close) << c.height;
    EXPECT_EQ(strip.CloseButtonGap(), c.gap) << c.height;
  }
  LTabStripItem item(std::u16string(300, u'x').c_str(), 7);
  EXPECT_EQ(item.label.size(), 259u);
  EXPECT_TRUE(item.closeButton);
}

constexpr int32_t kStripId = 4200;

TEST(TabStrips, DarkDisabledColoursAndThreeAddsMakeOneUpdate) {
  dialog_test::EnsureTestControls();
  RegisterLpcWindowClass();
  static const LDialogTableItem items[] = {{kLpcClassName, kStripId, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 200, 14}};
  LDialogTable table{0, WS_POPUP, 0, 0, 0, 220, 40, u"Strip", 0, items, 1};
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  LOwner owner;
  const PlatformWindow dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                                  reinterpret_cast<int64_t>(&owner));
  ASSERT_NE(dialog, 0u);
  {
    LTabStrip strip;
    strip.Attach(&owner, kStripId);
    ASSERT_NE(strip.hwnd, 0u);
    owner.darkTheme = 1;
    EXPECT_EQ(strip.GetTabColor(), 0x303030u);
    PlatformEnableWindow(strip.hwnd, false);
    EXPECT_EQ(strip.GetTabColor(), 0x4B4B4Bu);
    EXPECT_EQ(strip.GetArrowColor(), 0x5C5C5Cu);
    PlatformEnableWindow(strip.hwnd, true);
    strip.markChangedTab = true;
    strip.AddTab(u"One", 1);
    strip.AddTab(u"Two", 2);
    strip.AddTab(u"Three", 3);
    strip.current = 1;
    strip.compareValue = 1;
    EXPECT_EQ(strip.GetCurrentTabColor(), 0x965A3Cu) << "the current tab's value differs";
    EXPECT_EQ(strip.deferredUpdates, 0) << "nothing before the timer";
    EXPECT_TRUE(PumpMessagesUntil([&] { return strip.deferredUpdates > 0; }));
    // The timer is gone: later rounds bring no second update.
    EXPECT_FALSE(strip.updatePending);
    EXPECT_EQ(strip.deferredUpdates, 1);
  }
  PlatformDestroyWindow(dialog);
  Pump();
}

}  // namespace
