/*
 * Tests a scrolling child dialog and a section header on a live parent window. The fixture creates
 * the parent, then a panel in it sized to 200 by 100, so the scroll tests can state content sizes
 * and expect exact offsets. The header test places a custom control on the same parent, attaches a
 * header to it and records the messages its zones send. Scroll limits follow from the last content
 * size given, so UpdateScrollInfo comes before any scrolling.
 */
#include "ui/window/ChildDialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/window/SectionHeader.h"
#include "ui/window/StandardControlCreation.h"

namespace {

class LPanel final : public LChildDialog {
 public:
  LPanel() : LChildDialog(true, true, false) {}
  void OnInitDialog() override {}
};

class ChildDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    parent.darkTheme = 0;
    LDialogTable table{0, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 300, 200, u"Panels", 0, nullptr, 0};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&parent));
    ASSERT_NE(parent.hwnd, 0u);
    ASSERT_TRUE(panel.Create(&parent));
    // Fixes the visible area at 200 by 100; the numbers in the scroll tests depend on it.
    PlatformSetWindowPos(panel.hwnd, 0, 10, 10, 200, 100, SWP_NOZORDER);
  }
  void TearDown() override {
    // The panel is a child of the parent window, so it is destroyed first, while its own handle is
    // still valid.
    PlatformDestroyWindow(panel.hwnd);
    PlatformDestroyWindow(parent.hwnd);
  }
  LWindow parent;
  LPanel panel;
};

// Content of 120 by 60 fits in 200 by 100, so the furthest offset is 0 both ways and the request
// for 50, 50 is cut back to it.
TEST_F(ChildDialogs, SmallContentClampsBothOffsetsToZeroWithoutBars) {
  panel.UpdateScrollInfo(120, 60);
  panel.ScrollTo(50, 50);
  EXPECT_EQ(panel.scrollX, 0);
  EXPECT_EQ(panel.scrollY, 0);
  EXPECT_FALSE(panel.hShown);
  EXPECT_FALSE(panel.vShown);
  EXPECT_FALSE(PlatformIsWindowVisible(panel.vBarCover));
  int32_t w = 0, h = 0;
  panel.GetPageSize(&w, &h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 100);
}

TEST_F(ChildDialogs, WheelDeltasScrollOnlyWholeNotchesInOneDirection) {
  panel.UpdateScrollInfo(150, 1000);
  ASSERT_TRUE(panel.vShown);
  // The wheel delta sits in the high word of wparam. Casting to 16 bits first turns -60 into
  // 0xFFC4, so the sign does not fill the bits above. Two halves make one notch of 120.
  PlatformSendMessage(panel.hwnd, WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-60)) << 16, 0);
  PlatformSendMessage(panel.hwnd, WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-60)) << 16, 0);
  EXPECT_EQ(panel.scrollY, 30) << "one notch: 10 pixels a line, 3 lines";
  panel.OnMouseWheel(60);
  panel.OnMouseWheel(-60);
  EXPECT_EQ(panel.scrollY, 30) << "opposite halves cancel";
  panel.OnMouseWheel(120);
  EXPECT_EQ(panel.scrollY, 0);
  panel.UpdateScrollInfo(150, 1000);
  EXPECT_EQ(panel.virtualHeight, 1000);
}

TEST_F(ChildDialogs, ANewVerticalBarMakesTheHorizontalDecisionAgain) {
  const int32_t bar = PlatformGetSystemMetrics(SM_CXVSCROLL);
  ASSERT_GT(bar, 0);
  // Wide enough without a vertical bar, too wide once one takes its room.
  panel.UpdateScrollInfo(200 - bar / 2, 60);
  EXPECT_FALSE(panel.hShown);
  EXPECT_FALSE(panel.vShown);
  panel.UpdateScrollInfo(200 - bar / 2, 150);
  EXPECT_TRUE(panel.vShown);
  EXPECT_TRUE(panel.hShown);
  int32_t w = 0, h = 0;
  panel.GetPageSize(&w, &h);
  EXPECT_EQ(w, 200 - bar);
  EXPECT_EQ(h, 100 - PlatformGetSystemMetrics(SM_CYHSCROLL));
  panel.OnVScroll(SB_PAGEDOWN);
  // With a horizontal bar of 16 pixels the page is 84 high and the furthest offset is 150 - 84 =
  // 66, less than a full page.
  EXPECT_EQ(panel.scrollY, 150 - h) << "clamped to the end";
}

// A section that can do everything but move its second button.
class LTestSection final : public LSectionInfo {
 public:
  bool CanExpand() override { return true; }
  bool IsExpanded() override { return expanded; }
  bool CanClose() override { return true; }
  bool CanMove() override { return true; }
  // Only button 0 may move, so a click on the other one must send nothing.
  bool IsMoveEnabled(int32_t button) override { return button == 0; }
  const char16_t* Title() override { return u"Colour"; }
  const char16_t* Tip(int32_t zone) override { return kTips[zone]; }
  void Refresh() override { ++refreshed; }
  // Indexed by zone number, so the order matters: the close zone has to find "Remove". Only 0 to 3
  // are valid.
  static constexpr const char16_t* kTips[4] = {u"Collapse", u"Remove", u"Move down", u"Move up"};
  bool expanded = true;
  int refreshed = 0;
};

// The handler data carries the address of the result vector in value and the message number in
// key. Both the message and its wparam go into one number, wparam in the low 8 bits, so it must
// stay below 256.
int64_t Record(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  auto* seen = reinterpret_cast<std::vector<uint64_t>*>(data->value);
  seen->push_back(data->key << 8 | args->wparam);
  return 1;
}

TEST_F(ChildDialogs, TheSectionHeaderSendsEachZonesMessageAndMarksItHot) {
  RegisterLpcWindowClass();
  // The control has to exist before the header is attached, because the header takes its width of
  // 240 from it.
  ASSERT_NE(CreateCustomControl(&parent, 40, {WS_CHILD | WS_VISIBLE, 0}), 0u);
  PlatformSetWindowPos(PlatformGetDlgItem(parent.hwnd, 40), 0, 0, 0, 240, 20, SWP_NOZORDER);
  LTestSection section;
  LSectionHeader header(&section);
  header.Attach(&parent, 40);
  ASSERT_EQ(header.width, 240);
  std::vector<uint64_t> seen;
  // Each message is registered with its own number as the key, which is how one handler can tell
  // the three apart.
  for (uint32_t m : {kSectionToggleMessage, kSectionCloseMessage, kSectionMoveMessage})
    parent.AddMessageHandler(m, &Record, m, reinterpret_cast<uint64_t>(&seen), 0);
  // Zones are placed from the right edge, apart from the toggle at the left. With icons of 16 and
  // gaps of 4 in a width of 240, close starts at 220, the enabled move button at 196 and the
  // disabled one at 176. The clicks land 1 pixel inside.
  const int32_t s = header.IconSize(), g = header.Gap(), w = header.width;
  auto click = [&](int32_t x) {
    header.OnLButtonDown(x, 5);
    header.OnLButtonUp(x, 5);
  };
  header.OnMouseMove(w - s - g + 1, 5);
  EXPECT_EQ(header.hot, LSectionHeader::kCloseZone);
  EXPECT_EQ(std::u16string(header.tip), u"Remove");
  click(w - s - g + 1);
  click(g + 2);
  click(w - 2 * s - 3 * g + 1);
  click(w - 3 * s - 4 * g + 1);  // disabled: nothing
  // Three entries for four clicks, in click order. The 1 in the last entry is the wparam of the
  // move message.
  EXPECT_EQ(seen, (std::vector<uint64_t>{uint64_t{kSectionCloseMessage} << 8, uint64_t{kSectionToggleMessage} << 8,
                                          uint64_t{kSectionMoveMessage} << 8 | 1}));
  EXPECT_EQ(section.refreshed, 4);
  header.OnMouseLeave();
  EXPECT_EQ(header.hot, LSectionHeader::kNoZone);
  EXPECT_EQ(header.tip, nullptr);
}

}  // namespace
