// The standard controls on a real X server: xdotool clicks into an edit and
// types, toggles a check box and picks a combo item, and the window on the
// server shows exactly what the layer rendered.
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "XFocus.h"
#include "PumpUntil.h"
#include "Xvfb.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/X11Display.h"
#include "platform/controls/StandardControls.h"

namespace {

// Both styles go on every item below: WS_CHILD makes it a part of the dialog, and WS_VISIBLE shows
// it together with the dialog.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

// Places and sizes are in dialog units, not pixels, so the test asks the live windows where they
// stand before it clicks. The ids 101 to 103 are how the test and FormProc find the controls
// again.
const LDialogTableItem kItems[] = {
    {kStaticClassName, 100, u"&Title:", kChild, 0, 7, 9, 30, 8},
    {kEditClassName, 101, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 40, 7, 110, 12},
    {kButtonClassName, 102, u"&Loop", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 24, 80, 10},
    {kComboBoxClassName, 103, u"", kChild | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 7, 40, 100, 60},
    {kButtonClassName, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 62, 50, 14},
};

// Fills the combo while the dialog is being set up, so the items are there before any input. The 1
// tells the dialog to place the first focus itself; 0 leaves a message to the default handling.
int64_t FormProc(PlatformWindow dialog, uint32_t message, uint64_t, int64_t) {
  if (message == WM_INITDIALOG) {
    for (const char16_t* f : {u"Slow", u"Normal", u"Fast"})
      PlatformSendDlgItemMessage(dialog, 103, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(f));
    // Starting on item 0, "Slow", lets a single Down key reach item 1, "Normal", which the test
    // waits for.
    PlatformSendDlgItemMessage(dialog, 103, CB_SETCURSEL, 0, 0);
    return 1;
  }
  return 0;
}

// Gives "x y" in screen coordinates, ready to be pasted into an xdotool script. With left 100,
// width 50 and dx -20, x is 100 + 25 - 20 = 105.
std::string Centre(PlatformWindow w, int32_t dx = 0) {
  LRect r;
  PlatformGetWindowRect(w, &r);
  return std::to_string(r.left + r.Width() / 2 + dx) + " " + std::to_string(r.top + r.Height() / 2);
}

TEST(X11Controls, XdotoolFillsTheFormAndTheServerShowsWhatWasRendered) {
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  // The server's name is known only once it runs, and it must be in the environment before the
  // layer or xdotool looks for a display.
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;

  LDialogTable t;
  t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
  t.x = 20;
  t.y = 20;
  t.cx = 160;
  t.cy = 84;
  t.caption = u"Clip";
  t.items = kItems;
  t.itemCount = static_cast<int32_t>(std::size(kItems));
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(t);
  PlatformWindow d = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &FormProc, 0);
  ASSERT_NE(d, 0u);
  PlatformSetActiveWindow(d);
  // xdotool's keys go to the window with the X focus, so a window that is merely created is not
  // enough.
  ASSERT_TRUE(PumpDialogUntil(d, [&] {
    uint64_t xid = PlatformX11WindowOf(d);
    return xid && PlatformX11PresentCount() > 0 && FocusedXWindow() == xid;
  })) << "the dialog never had the X focus";

  PlatformWindow edit = PlatformGetDlgItem(d, 101), check = PlatformGetDlgItem(d, 102);
  PlatformWindow combo = PlatformGetDlgItem(d, 103);
  // Two runs of xdotool, as "type" takes every argument after it.
  auto run = [](const std::string& script) {
    std::vector<std::string> arguments{"xdotool"};
    for (size_t at = 0; at < script.size();) {
      size_t end = script.find(' ', at);
      // The last word has no space after it: end becomes the script's length, at moves one past
      // that, and the loop stops.
      if (end == std::string::npos) end = script.size();
      arguments.push_back(script.substr(at, end - at));
      at = end + 1;
    }
    return xvfb_test::WaitTool(xvfb_test::SpawnTool(arguments));
  };
  // Keys go to whichever control has the focus when the server's events
  // are read, so each step starts once the one before it has arrived.
  EXPECT_EQ(run("mousemove " + Centre(edit) + " click 1 type Ada"), 0);
  // Waits for all three letters of "Ada", since the next click takes the focus away from the edit.
  EXPECT_TRUE(PumpDialogUntil(d, [&] { return PlatformSendMessage(edit, WM_GETTEXTLENGTH, 0, 0) == 3; }));
  EXPECT_EQ(run("mousemove " + Centre(check, -20) + " click 1"), 0);
  EXPECT_TRUE(PumpDialogUntil(d, [&] { return PlatformIsDlgButtonChecked(d, 102) == BST_CHECKED; }));
  EXPECT_EQ(run("mousemove " + Centre(combo) + " click 1"), 0);
  EXPECT_TRUE(PumpDialogUntil(d, [&] { return PlatformSendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
  EXPECT_EQ(run("key Down key Return"), 0);
  // The result is kept and checked at the end, so a miss here still lets the capture and the
  // clean-up run.
  bool done = PumpDialogUntil(d, [&] {
    return PlatformSendMessage(combo, CB_GETCURSEL, 0, 0) == 1 && !PlatformSendMessage(combo, CB_GETDROPPEDSTATE, 0, 0);
  });
  // Everything drawn reaches the server before it is captured.
  int rounds = 0;
  // The counter makes the condition true on its fourth call, which gives the loop a few rounds to
  // present the last changes.
  PumpDialogUntil(d, [&] { return ++rounds > 3; });
  PlatformX11Sync();
  ScratchFolder folder;
  int shownW = 0, shownH = 0;
  std::vector<uint8_t> shown = xvfb_test::Xwd(PlatformX11WindowOf(d), folder.Native("form.xwd"), &shownW, &shownH);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PlatformWindowSurfaceSize(d, &w, &h));
  std::vector<uint8_t> rendered(static_cast<size_t>(w) * h * 4);
  ASSERT_TRUE(PlatformCaptureWindow(d, rendered.data(), w, h));

  char16_t text[32];
  // The text and the check state must be read while the dialog still exists.
  int32_t n = PlatformGetWindowText(edit, text, 32);
  std::u16string typed(text, static_cast<size_t>(n));
  uint32_t checked = PlatformIsDlgButtonChecked(d, 102);
  // The window goes first, then the connection, then the server it talks to. The remaining checks
  // come afterwards, so an ASSERT that returns early there leaves none of them open.
  PlatformDestroyWindow(d);
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  EXPECT_TRUE(done) << "the combo item was never picked";
  EXPECT_EQ(typed, u"Ada");
  EXPECT_EQ(checked, BST_CHECKED);
  // The loop below indexes both images with the same offset, so their sizes have to agree first.
  ASSERT_EQ(shownW, w);
  ASSERT_EQ(shownH, h);
  int64_t differing = 0;
  for (size_t i = 0; i < rendered.size(); i += 4)
    differing += shown[i] != rendered[i] || shown[i + 1] != rendered[i + 1] || shown[i + 2] != rendered[i + 2];
  EXPECT_EQ(differing, 0);
}

}  // namespace
