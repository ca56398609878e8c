// "Transition Duration" on a real X server: xdotool types "5.001" and
// Return into the empty field; the entry is refused, the balloon names the
// bounds and the dialog stays open until the test cancels it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "DialogScript.h"
#include "XFocus.h"
#include "Xvfb.h"
#include "effectsui/TransitionDurationDialog.h"
#include "platform/X11Display.h"
#include "ui/res/DialogResources.h"

namespace {

pid_t typist = -1, presser = -1;
bool typed = false, pressed = false;
int ticks = 0;
std::u16string balloon, field;

// On the owner's timer: once the dialog has the focus on the server,
// xdotool types the entry, then presses Return; once both are done and the balloon shows, the test looks and
// cancels. A guard cancels a dialog that never gets that far.
int64_t OwnerProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t, uint64_t) {
  if (message == WM_TIMER && wparam == 7) {
    const PlatformWindow dialog = PlatformGetActiveWindow();
    const bool open = dialog && dialog != w;
    const uint64_t xid = open ? PlatformX11WindowOf(dialog) : 0;
    if (typist < 0 && xid && PlatformX11PresentCount() > 0) {
      PlatformX11Sync();
      if (FocusedXWindow() == xid)
        typist = xvfb_test::SpawnTool({"xdotool", "type", "--delay", "30", "5.001"});
      else
        PlatformSetFocus(dialog);
    }
    int status = 0;
    if (typist > 0 && !typed && waitpid(typist, &status, WNOHANG) == typist) typed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (typed && presser < 0) presser = xvfb_test::SpawnTool({"xdotool", "key", "Return"});
    if (presser > 0 && !pressed && waitpid(presser, &status, WNOHANG) == presser) pressed = true;
    if (pressed && open && balloon.empty()) {
      balloon = dialog_script::BalloonText();
      if (!balloon.empty()) {
        field = dialog_script::Text(102);
        PlatformPostWindowMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    }
    if (++ticks > 1500 && open) {
      field = dialog_script::Text(102);
      PlatformPostWindowMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    return 0;
  }
  return PlatformDefSubclassProc(w, message, wparam, lparam);
}

TEST(X11DurationDialog, TypedOutOfRangeEntryKeepsTheDialogOpen) {
  typist = presser = -1;
  typed = pressed = false;
  ticks = 0;
  balloon.clear();
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  PlatformRegisterStandardControls();
  ASSERT_TRUE(RegisterUiDialogs());
  static const uint16_t registered =
      PlatformRegisterClass({u"X11DurationOwner", &PlatformDefWindowProc, 0, 0, 0x303030, nullptr});
  ASSERT_NE(registered, 0);
  PlatformWindow owner = PlatformCreateWindow(0, u"X11DurationOwner", u"Durations", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                              40, 40, 400, 300, 0, 0, nullptr);
  ASSERT_NE(owner, 0u);
  PlatformSetWindowSubclass(owner, &OwnerProc, 1, 0);
  PlatformSetWindowTimer(owner, 7, 20);
  int64_t duration = 0;
  const bool confirmed = RunTransitionDurationDialog(owner, &duration, 5000);
  PlatformKillWindowTimer(owner, 7);
  PlatformRemoveWindowSubclass(owner, &OwnerProc, 1);
  if (typist > 0 && !typed) xvfb_test::WaitTool(typist);
  if (presser > 0 && !pressed) xvfb_test::WaitTool(presser);
  PlatformDestroyWindow(owner);
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  EXPECT_TRUE(typed) << typist;
  EXPECT_EQ(balloon, u"Please input a number between 0.002 and 5.000");
  EXPECT_EQ(field, u"5.001");
  EXPECT_FALSE(confirmed) << "cancelled by the test after the refusal";
  EXPECT_EQ(duration, 0);
}

}  // namespace
