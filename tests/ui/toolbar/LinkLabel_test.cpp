/*
 * Tests the link label and the full-screen state on one small dialog that holds a single link
 * control. The fixture is itself the click target: a label attached with this reports its clicks
 * to OnLinkClicked, which collects the ids. Mouse events are direct calls, and hovering is judged
 * by the underline flag of the label's font.
 */
#include "ui/control/LinkLabel.h"

#include <gtest/gtest.h>

#include <vector>

#include "ToolbarFixture.h"
#include "platform/Menu.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/window/FullScreenState.h"

namespace {

using namespace toolbar_test;

constexpr int32_t kLinkId = 4100;

class Links : public ::testing::Test, public LLinkClickTarget {
 protected:
  void SetUp() override {
    dialog_test::EnsureTestControls();
    // The template below names this class, so it must be registered before the dialog creates its
    // control.
    RegisterLpcWindowClass();
    static const LDialogTableItem items[] = {{kLpcClassName, kLinkId, u"", WS_CHILD | WS_VISIBLE, 0, 10, 10, 80, 12}};
    LDialogTable table{0, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, 0, 20, 20, 200, 100, u"Links", 0,
                       items, 1};
    const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&owner));
    ASSERT_NE(dialog, 0u);
  }
  void TearDown() override {
    PlatformDestroyWindow(dialog);
    Pump();
  }
  void OnLinkClicked(int32_t id) override { clicks.push_back(id); }
  // A label without a font counts as not underlined, so a true result needs a real font with the
  // flag set.
  static bool Underlined(const LLinkLabel& link) {
    LLogFont lf;
    return link.font && PlatformGetLogFont(link.font, &lf) && lf.underline;
  }
  LOwner owner;
  PlatformWindow dialog = 0;
  std::vector<int32_t> clicks;
};

TEST_F(Links, ALinkIsNineUnitsHighAndUnderlinesOnlyWithATarget) {
  LLinkLabel inert;
  inert.AttachLink(&owner, kLinkId, nullptr);
  // Nine vertical dialog units are turned into pixels by the dialog's own font, so the expected
  // height holds for whatever font it uses.
  LRect nine{0, 0, 0, 9};
  PlatformMapDialogRect(dialog, &nine);
  LLogFont lf;
  ASSERT_TRUE(PlatformGetLogFont(inert.font, &lf));
  EXPECT_EQ(lf.height, nine.bottom);
  inert.OnMouseEnter();
  EXPECT_FALSE(Underlined(inert));
  inert.OnLButtonDown(1, 1);
  EXPECT_TRUE(clicks.empty());
  // Label and control let go of each other here, because the second label attaches to the same
  // control while the first is still in scope.
  PlatformSetWindowLong(inert.hwnd, GWLP_USERDATA, 0);
  inert.hwnd = 0;

  LLinkLabel link;
  link.AttachLink(&owner, kLinkId, this);
  link.OnMouseEnter();
  EXPECT_TRUE(Underlined(link));
  link.OnMouseLeave();
  EXPECT_FALSE(Underlined(link));
  link.OnLButtonDown(1, 1);
  EXPECT_EQ(clicks, (std::vector<int32_t>{kLinkId}));
}

TEST_F(Links, LeavingFullScreenRestoresTheExactRectangleAndTheMenu) {
  const PlatformMenu menu = PlatformCreateMenu();
  PlatformAppendMenu(menu, MF_STRING, 1, u"&File");
  PlatformSetMenu(dialog, menu);
  LRect before;
  PlatformGetWindowRect(dialog, &before);
  LFullScreenState state;
  state.window = dialog;
  state.mainWindow = dialog;
  state.Enter({0, 0, 1920, 1080});
  EXPECT_TRUE(state.fullScreen);
  EXPECT_EQ(PlatformGetMenu(dialog), 0u);
  LRect full;
  PlatformGetWindowRect(dialog, &full);
  EXPECT_EQ(full.right - full.left, 1920);
  // Were this second Enter to do its work, it would save the full-screen rectangle as the one to
  // return to, and Leave could not bring back the original.
  state.Enter({0, 0, 800, 600});  // already full screen: nothing
  state.Leave();
  LRect after;
  PlatformGetWindowRect(dialog, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  // Entering took the menu off the window, so the same handle has to be kept through full screen
  // and put back.
  EXPECT_EQ(PlatformGetMenu(dialog), menu);
}

}  // namespace
