// The element window: its element control keeps covering the client area
// as the window resizes, and menu commands reach the content.
#include <gtest/gtest.h>

#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/ElementDialog.h"
#include "ui/element/ElementWindow.h"

namespace {

class LRecordingContent : public LElementDialog {
 public:
  // Closes here because by the time the base destructor runs, virtual calls no longer reach this
  // class and commands is gone.
  ~LRecordingContent() override { Close(); }
  // Records first and then forwards, so the base dialog still handles the command as usual.
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override {
    commands.push_back(childId);
    LElementDialog::OnNotify(childId, code, sender);
  }
  std::vector<int32_t> commands;
};

TEST(ElementWindowTest, TheControlCoversTheClientAreaAndCommandsReachTheContent) {
  PlatformStartVirtualTime();
  RegisterLpcWindowClass();
  LRecordingContent content;
  LElementWindow window(&content);
  std::vector<std::pair<LRect, LRect>> sizes;
  float hostWidth = 0;
  // The script is set before Run because Run does not return until the window ends. It captures
  // locals by reference, which works because they outlive that call.
  PlatformScriptInput([&] {
    // Grows and then shrinks the window, so a control that follows in one direction alone would
    // fail.
    for (int32_t width : {500, 320}) {
      PlatformMoveWindow(window.hwnd, 10, 10, width, 260, true);
      LRect client, child;
      PlatformGetClientRect(window.hwnd, &client);
      PlatformGetClientRect(PlatformGetDlgItem(window.hwnd, kElementWindowChild), &child);
      sizes.push_back({client, child});
    }
    hostWidth = content.Width();
    // Sent, not posted, so the content has handled 40001 before the script queues the command that
    // ends the loop.
    PlatformSendMessage(window.hwnd, WM_COMMAND, 40001, 0);
    // OK, posted: the loop takes it and ends.
    PlatformPostWindowMessage(window.hwnd, WM_COMMAND, 1, 0);
  });
  EXPECT_TRUE(window.Run(0, u"ElementWindowTest", 60, 20));
  PlatformClearInputScript();
  PlatformStopVirtualTime();
  ASSERT_EQ(sizes.size(), 2u);
  for (const auto& [client, child] : sizes) {
    EXPECT_EQ(child.right - child.left, client.right - client.left);
    EXPECT_EQ(child.bottom - child.top, client.bottom - client.top);
  }
  // Guards the comparison above: if the window had ignored the moves, child and client could match
  // without any resize having happened.
  EXPECT_NE(sizes[0].first.right, sizes[1].first.right);
  // hostWidth was read after the loop, so it belongs to the second size, 320 wide outside.
  EXPECT_FLOAT_EQ(hostWidth, static_cast<float>(sizes[1].first.right - sizes[1].first.left));
  // The closing command 1 is absent from the list: it ends the loop without passing through
  // OnNotify.
  EXPECT_EQ(content.commands, std::vector<int32_t>{40001});
  // Once Run returns, the content must no longer point at the window, which is destroyed before
  // the content because it was declared later.
  EXPECT_EQ(content.window, nullptr);
}

}  // namespace
