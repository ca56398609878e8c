/*
 * Runs framework dialogs, modal and modeless, on a platform driven by virtual time and scripted
 * input. The fixture registers the controls and dialog templates and creates an owner window for
 * each test. In the modal tests the callbacks are queued before RunModal, which blocks, and run
 * one after another inside its loop; they act on the dialog while its window exists, copy what
 * they see to locals, and post the command that ends the loop. The modeless test needs no script,
 * because its calls return at once.
 */
#include "ui/window/FrameworkDialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "ScopedKeyStore.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "ui/control/HoverTracker.h"
#include "ui/res/DialogResources.h"
#include "ui/window/MenuTable.h"
#include "ui/window/ModelessWindow.h"

namespace {

// Takes left presses and remembers where they were.
class LPressTracker final : public LHoverTracker {
 public:
  // Returning true tells the modal loop that the press is taken, so it is not dispatched to the
  // window as well.
  bool OnLButtonDown(int32_t x, int32_t y) override {
    points.push_back({x, y});
    return true;
  }
  std::vector<LPoint> points;
};

// Records where the dialog lays its content out.
class LToolWindow final : public LDialog {
 public:
  void Layout(int32_t x, int32_t y, int32_t width, int32_t height) override {
    // Noted before the base class lays out, so the value is the top the dialog passed in,
    // unchanged.
    layoutTop = y;
    LDialog::Layout(x, y, width, height);
  }
  int32_t layoutTop = -1;
};

class FrameworkDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Controls and dialog templates have to be registered before a window uses them, and virtual
    // time runs before the owner is created.
    PlatformRegisterStandardControls();
    ASSERT_TRUE(RegisterUiDialogs());
    PlatformStartVirtualTime();
    LWindowClass c;
    c.name = u"FrameworkOwner";
    c.proc = &PlatformDefWindowProc;
    PlatformRegisterClass(c);
    owner = PlatformCreateWindow(0, u"FrameworkOwner", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0,
                                 nullptr);
  }
  void TearDown() override {
    // A dialog may close before each queued callback has run, as the tool dialog does. Those
    // callbacks refer to locals of a finished test, so they are dropped first.
    PlatformClearInputScript();
    PlatformDestroyWindow(owner);
    PlatformStopVirtualTime();
  }
  ScopedKeyStore store;
  PlatformWindow owner = 0;
};

TEST_F(FrameworkDialogs, TheModalLoopFeedsTheHoverTrackerBeforeDispatch) {
  LDialog dialog;
  LPressTracker tracker;
  LPoint origin{0, 0};
  bool ownerDisabled = false;
  // The tracker is attached and the origin read in here because the dialog has a window only while
  // RunModal is running.
  PlatformScriptInput([&] {
    AttachHoverTracker(&tracker, &dialog);
    PlatformClientToScreen(dialog.hwnd, &origin);
    ownerDisabled = !PlatformIsWindowEnabled(owner);
    // The position is packed with y in the high word and x in the low word: client point (5, 6).
    PlatformPostWindowMessage(dialog.hwnd, WM_LBUTTONDOWN, 0, (6 << 16) | 5);
  });
  PlatformScriptInput([&] { PlatformPostWindowMessage(dialog.hwnd, WM_COMMAND, IDOK, 0); });
  dialog.RunModal(owner, u"Framework", 60, 20, 40, 10);
  EXPECT_EQ(dialog.hwnd, 0u);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(PlatformIsWindowEnabled(owner));
  ASSERT_EQ(tracker.points.size(), 1u) << "taken by the loop, not dispatched again";
  // The loop hands over screen coordinates, hence the client origin plus 5 and 6.
  EXPECT_EQ(tracker.points[0].x, origin.x + 5);
  EXPECT_EQ(tracker.points[0].y, origin.y + 6);
}

TEST_F(FrameworkDialogs, AToolDialogLaysOutBelowItsToolbarAndCloseCancelsIt) {
  static const LToolbarButtonDesc kButtons[] = {{1101, 0, u"Cut", u"Cut the line", 0}};
  LToolWindow dialog;
  int32_t barHeight = 0;
  int32_t topAfterResize = -1;
  PlatformScriptInput([&] {
    // A failed ASSERT_TRUE leaves only this lambda. The second callback would still post IDOK, so
    // the loop ends in that case too.
    ASSERT_TRUE(CreateDialogToolbar(&dialog.toolbar, &dialog, kButtons, 1, nullptr, 0));
    AddHelpButton(&dialog.toolbar);
    AddMoreButton(&dialog.toolbar, &dialog);
    // The flags keep position and stacking order, so only the size 500 x 300 counts. The resize
    // lays the dialog out before the call returns, which is why layoutTop can be read on the next
    // line.
    PlatformSetWindowPos(dialog.hwnd, 0, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
    topAfterResize = dialog.layoutTop;
    barHeight = dialog.ToolbarHeight();
    PlatformPostWindowMessage(dialog.hwnd, WM_COMMAND, kCloseDialogCommand, 0);
  });
  bool stillOpen = false;
  // Runs only if the close command did not end the loop. It records that and closes the dialog, so
  // a failure is reported and does not hang the test.
  PlatformScriptInput([&] {
    stillOpen = true;
    PlatformPostWindowMessage(dialog.hwnd, WM_COMMAND, IDOK, 0);
  });
  dialog.RunModal(owner, u"Tool", 60, 20, 40, 10);
  EXPECT_FALSE(stillOpen) << "Close posted Cancel, which ended the loop";
  EXPECT_GT(barHeight, 0);
  EXPECT_EQ(topAfterResize, barHeight);
}

TEST_F(FrameworkDialogs, ModelessWindowsAreMarkedFollowTheMainWindowAndPopupsCloseWhenLeft) {
  LDialog shown;
  shown.ShowModeless(owner, u"Modeless", 60, 20, 40, 10);
  ASSERT_NE(shown.hwnd, 0u);
  EXPECT_TRUE(IsModelessWindow(shown.hwnd));
  EXPECT_TRUE(PlatformIsWindowVisible(shown.hwnd));
  // Kept to compare with the handle after the second call, and to ask about the window once End
  // has destroyed it.
  const PlatformWindow first = shown.hwnd;
  shown.ShowModeless(owner, u"Modeless", 60, 20, 40, 10);
  EXPECT_EQ(shown.hwnd, first) << "a second call only activates";
  EXPECT_TRUE(DisableModelessWindow(shown.hwnd, 0));
  EXPECT_FALSE(PlatformIsWindowEnabled(shown.hwnd));
  EXPECT_TRUE(EnableModelessWindow(shown.hwnd, 0));
  EXPECT_TRUE(PlatformIsWindowEnabled(shown.hwnd));
  EXPECT_FALSE(IsModelessWindow(owner));
  // An unmarked window also gets true as the result, so the result does not say whether anything
  // was changed.
  EXPECT_TRUE(DisableModelessWindow(owner, 0));
  EXPECT_TRUE(PlatformIsWindowEnabled(owner)) << "an unmarked window is left alone";
  shown.End(1);
  EXPECT_FALSE(PlatformIsWindow(first));

  LModelessWindow popup;
  ASSERT_TRUE(popup.CreatePopup(owner));
  PlatformShowWindow(popup.hwnd, SW_SHOW);
  PlatformSetActiveWindow(popup.hwnd);
  // Switched on only after the pop-up has become active, so that the next activation of another
  // window is the one that closes it.
  popup.SetCloseOnDeactivate(true);
  PlatformSetActiveWindow(owner);
  // Drains the queue so that whatever the deactivation posted has been handled before the pop-up
  // is checked.
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) PlatformDispatchWindowMessage(m);
  EXPECT_EQ(popup.hwnd, 0u) << "activating another window closed it";
  EXPECT_EQ(popup.Handlers(), nullptr) << "a closed pop-up holds no handlers";
}

}  // namespace
