// The Press Key dialog on a real X server: xdotool types Ctrl+S into it,
// and the dialog answers the key with the Ctrl bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "XFocus.h"
#include "Xvfb.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/X11Display.h"
#include "platform/controls/StandardControls.h"
#include "ui/res/DialogResources.h"
#include "ui/window/PressKeyDialog.h"

namespace {

pid_t typist = -1;
int ticks = 0;

// On the owner's timer: once the dialog is on the server with the focus,
// xdotool types the key; a guard cancels a dialog that never gets it.
int64_t OwnerProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t, uint64_t) {
  if (message == WM_TIMER && wparam == 7) {
    const PlatformWindow dialog = PlatformGetActiveWindow();
    const uint64_t xid = dialog && dialog != w ? PlatformX11WindowOf(dialog) : 0;
    if (typist < 0 && xid && PlatformX11PresentCount() > 0) {
      PlatformX11Sync();
      if (FocusedXWindow() == xid) {
        typist = xvfb_test::SpawnTool({"xdotool", "key", "ctrl+s"});
      } else {
        PlatformSetFocus(dialog);
      }
    }
    if (++ticks > 1500 && dialog && dialog != w) PlatformPostWindowMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  return PlatformDefSubclassProc(w, message, wparam, lparam);
}

TEST(X11PressKey, CtrlSTypedOnTheServerIsStoredWithTheCtrlBit) {
  typist = -1;
  ticks = 0;
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  PlatformRegisterStandardControls();
  ASSERT_TRUE(RegisterUiDialogs());
  static const uint16_t registered =
      PlatformRegisterClass({u"X11PressKeyOwner", &PlatformDefWindowProc, 0, 0, 0x303030, nullptr});
  ASSERT_NE(registered, 0);
  PlatformWindow owner = PlatformCreateWindow(0, u"X11PressKeyOwner", u"Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                                              40, 400, 300, 0, 0, nullptr);
  ASSERT_NE(owner, 0u);
  PlatformSetWindowSubclass(owner, &OwnerProc, 1, 0);
  PlatformSetWindowTimer(owner, 7, 20);
  uint32_t key = 0;
  const bool stored = RunPressKeyDialog(owner, &key);
  PlatformKillWindowTimer(owner, 7);
  PlatformRemoveWindowSubclass(owner, &OwnerProc, 1);
  const int typed = xvfb_test::WaitTool(typist);
  PlatformDestroyWindow(owner);
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  EXPECT_EQ(typed, 0);
  EXPECT_TRUE(stored);
  EXPECT_EQ(key, 0x20053u);
}

}  // namespace
