// An element menu in a window on a real X server: "xdotool key Down Down
// Return" chooses the command that the same keys sent straight to an
// unattached copy of the menu choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PumpUntil.h"
#include "XFocus.h"
#include "Xvfb.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowInput.h"
#include "platform/X11Display.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/ElementMenuPopup.h"
#include "ui/window/WindowBase.h"

namespace {

// Runs the same menu model twice with Down, Down, Return: first in an unattached menu that gets
// the key events by direct calls, then in a menu hosted by a dialog on an Xvfb server, where
// xdotool presses the keys. Both menus write their choice through resultSlot, and the two values
// must agree. The display has to be open before the dialog is created, and the keys go out only
// after something was presented and the X focus is on the dialog or the menu.
constexpr int32_t kMenuHostId = 100;

// End only records its value, so the menu stays as it is until the test calls Close. The test
// pumps messages until ended is no longer empty.
class LMenuUnderTest : public LElementMenuPopup {
 public:
  using LElementMenuPopup::LElementMenuPopup;
  void End(int32_t value) override { ended.push_back(value); }
  std::vector<int32_t> ended;
};

// Copy is the second command but the third entry because of the separator, and two Downs are
// expected to reach it.
void BuildModel(LElementMenu* model) {
  AddMenuItem(model, 301, u"Cut");
  AddMenuSeparator(model);
  AddMenuItem(model, 302, u"Copy");
  AddMenuItem(model, 303, u"Paste");
}

class LMenuDialog : public LWindow {
 public:
  explicit LMenuDialog(LElementMenu* model) : popup(model, 40, 40) {}
  void OnInitDialog() override {
    // The slot is the dialog object's own member, so the choice can still be read after the window
    // is destroyed.
    popup.resultSlot = &chosen;
    popup.AttachToDialog(this, kMenuHostId);
    const LFloatRect r = popup.nesting.screenRect;
    // The host control is created with a token size of 10 by 10. Here it goes to the dialog's
    // origin and takes the size of the menu's screenRect.
    PlatformMoveWindow(popup.control.hwnd, 0, 0, static_cast<int32_t>(r.right - r.left),
                       static_cast<int32_t>(r.bottom - r.top), false);
    // The size fields are set before OnSize, so that it runs with the new size already in place.
    popup.control.width = static_cast<int32_t>(r.right - r.left);
    popup.control.height = static_cast<int32_t>(r.bottom - r.top);
    popup.control.OnSize();
  }
  LMenuUnderTest popup;
  int32_t chosen = 0;
};

TEST(X11ElementMenu, DownDownReturnChoosesWhatTheOffscreenScriptChooses) {
  LElementMenu offscreenModel;
  BuildModel(&offscreenModel);
  LMenuUnderTest offscreen(&offscreenModel, 40, 40);
  int32_t expected = 0;
  offscreen.resultSlot = &expected;
  offscreen.Init();
  // 40 and 13 are the virtual key codes of Down and Return.
  for (uint32_t key : {40u, 40u, 13u}) {
    LElementEvent event{kEvKeyDown, key, 0, 2};
    offscreen.HandleEvent(event);
  }
  offscreen.Close();
  // Checks the reference itself: otherwise two menus that both chose nothing would agree on 0.
  EXPECT_EQ(expected, 302);

  RegisterLpcWindowClass();
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  LElementMenu model;
  BuildModel(&model);
  const std::vector<LDialogTableItem> items = {
      {kLpcClassName, kMenuHostId, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 10, 10}};
  const LDialogTable table{9302, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 120, 80, u"Menu", 0, items.data(),
                           static_cast<int32_t>(items.size())};
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  LMenuDialog dialog(&model);
  const PlatformWindow window = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                                  reinterpret_cast<int64_t>(&dialog));
  ASSERT_NE(window, 0u);
  const LFloatRect r = dialog.popup.nesting.screenRect;
  PlatformSetWindowPos(window, 0, static_cast<int32_t>(r.left), static_cast<int32_t>(r.top),
                       static_cast<int32_t>(r.right - r.left), static_cast<int32_t>(r.bottom - r.top), SWP_NOZORDER);
  PlatformSetActiveWindow(window);
  PlatformSetFocus(dialog.popup.control.hwnd);
  EXPECT_TRUE(PumpDialogUntil(window, [&] {
    const uint64_t focus = FocusedXWindow();
    return PlatformX11PresentCount() > 0 &&
           (focus == PlatformX11WindowOf(window) || focus == PlatformX11WindowOf(dialog.popup.control.hwnd));
  })) << "the menu never had the X focus";
  const pid_t keys = xvfb_test::SpawnTool({"xdotool", "key", "Down", "Down", "Return"});
  // The keys arrive as messages, so the loop has to run until End was called. That xdotool has
  // exited does not yet mean the menu handled them.
  EXPECT_TRUE(PumpDialogUntil(window, [&] { return !dialog.popup.ended.empty(); }));
  EXPECT_EQ(xvfb_test::WaitTool(keys), 0);
  dialog.popup.Close();
  PlatformDestroyWindow(window);
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  EXPECT_EQ(dialog.chosen, expected);
  // End must come exactly once, with 1. The command id does not travel through End but through
  // resultSlot.
  EXPECT_EQ(dialog.popup.ended, std::vector<int32_t>{1});
}

}  // namespace
