/*
 * Checks the platform layer against a real X server: its screen, refused connections, a dialog,
 * keys, a picture cursor and a popup menu. One server serves the whole suite, while each test
 * opens the display in SetUp and closes it in TearDown, after its windows are destroyed. Input
 * comes from xdotool in a process of its own, so the tests run the message loop until the effect
 * arrives. The dialog, key and menu procedures hand back what they saw through file-level pointers
 * or static locals, which are set before the loop runs.
 */
#include "platform/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "XFocus.h"
#include "PumpUntil.h"
#include "Xvfb.h"
#include "platform/Dialog.h"
#include "platform/ImageCursor.h"
#include "platform/Menu.h"
#include "platform/Monitors.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/testing/DialogTestControls.h"

namespace {

using namespace dialog_test;

using xvfb_test::LXvfb;

pid_t Spawn(const std::vector<std::string>& arguments) { return xvfb_test::SpawnTool(arguments); }
int WaitFor(pid_t pid) { return xvfb_test::WaitTool(pid); }

using xvfb_test::Xwd;

// The offscreen render of the window: the layer's own composed surface.
std::vector<uint8_t> Render(PlatformWindow window, int* width, int* height) {
  int32_t w = 0, h = 0;
  // On failure the result is empty and width and height keep the caller's values.
  if (!PlatformWindowSurfaceSize(window, &w, &h)) return {};
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  if (!PlatformCaptureWindow(window, out.data(), w, h)) return {};
  *width = w;
  *height = h;
  return out;
}

// Pixels that differ in colour (alpha aside).
int64_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Images of unequal size give -1, so a test that expects 0 fails and the loop never reads past
  // the shorter one.
  if (a.size() != b.size()) return -1;
  int64_t count = 0;
  // The three comparisons join into one bool, so a pixel that is off in all its colours still
  // counts once.
  for (size_t i = 0; i < a.size(); i += 4) count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return count;
}

// Runs the thread's loop until done says so (the display is read and
// presented as the loop blocks).
class X11Display : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new LXvfb;
    ASSERT_TRUE(server_->Start()) << "Xvfb did not start (the tests need the xvfb package)";
  }
  static void TearDownTestSuite() {
    server_->Stop();
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    EnsureTestControls();
    setenv("DISPLAY", server_->Name().c_str(), 1);
    std::string error;
    ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  }
  // Windows are destroyed while the connection is still open. The helper processes are waited for
  // last, so none outlives its test.
  void TearDown() override {
    for (PlatformWindow w : made_) PlatformDestroyWindow(w);
    PlatformX11Sync();
    PlatformCloseX11Display();
    for (pid_t p : helpers_) WaitFor(p);
  }

  static LXvfb* server_;
  // A window is listed here as soon as it exists, so TearDown destroys it even when an ASSERT
  // leaves the test early.
  std::vector<PlatformWindow> made_;
  std::vector<pid_t> helpers_;
  ScratchFolder folder_;
};
LXvfb* X11Display::server_ = nullptr;

TEST_F(X11Display, TheDisplaysMonitorsAreTheServersScreen) {
  ASSERT_EQ(PlatformMonitorCount(), 1);
  LMonitorInfo info;
  ASSERT_TRUE(PlatformGetMonitorInfo(PlatformPrimaryMonitor(), &info));
  EXPECT_EQ(info.monitor.Width(), 1280);
  EXPECT_EQ(info.monitor.Height(), 1024);
  EXPECT_EQ(info.work.Height(), 1024) << "no window manager: no work area";
  EXPECT_EQ(PlatformScreenDpi(), 96);
}

TEST_F(X11Display, AnUnreachableDisplayIsRefusedWithItsName) {
  // SetUp has already opened the display; it is closed so that the calls below are new attempts to
  // connect.
  PlatformCloseX11Display();
  setenv("DISPLAY", ":987", 1);
  std::string error;
  EXPECT_FALSE(PlatformOpenX11Display(&error));
  // The quotes are part of the text searched for: the message has to quote the name it tried.
  EXPECT_NE(error.find("\":987\""), std::string::npos) << error;
  // Without the variable there is no name to quote, so the message must mention DISPLAY itself.
  unsetenv("DISPLAY");
  EXPECT_FALSE(PlatformOpenX11Display(&error));
  EXPECT_NE(error.find("DISPLAY"), std::string::npos) << error;
  // Opens the real server again, so TearDown finds the open display it expects.
  setenv("DISPLAY", server_->Name().c_str(), 1);
  ASSERT_TRUE(PlatformOpenX11Display(&error));
}

// Lives on the test's stack and is filled by ClickedProc while the modal dialog runs; the test
// compares the images after the dialog has ended.
struct LClickRun {
  X11Display* test = nullptr;
  std::string xwdPath;
  std::vector<uint8_t> shown, rendered;
  int shownW = 0, shownH = 0, renderedW = 0, renderedH = 0;
  pid_t clicker = -1;
};
LClickRun* g_run = nullptr;

// Polls with a 20 ms timer because nothing has been presented yet when WM_INITDIALOG arrives.
// Ticks before the first present fall through, and the timer goes on.
int64_t ClickedProc(PlatformWindow dialog, uint32_t message, uint64_t wparam, int64_t) {
  if (message == WM_INITDIALOG) {
    PlatformSetWindowTimer(dialog, 1, 20);
    return 1;
  }
  if (message == WM_TIMER && wparam == 1 && PlatformX11PresentCount() > 0) {
    // Stopping the timer first means that there is one capture and one click.
    PlatformKillWindowTimer(dialog, 1);
    PlatformX11Sync();
    g_run->shown = Xwd(PlatformX11WindowOf(dialog), g_run->xwdPath, &g_run->shownW, &g_run->shownH);
    g_run->rendered = Render(dialog, &g_run->renderedW, &g_run->renderedH);
    LRect ok;
    PlatformGetWindowRect(PlatformGetDlgItem(dialog, IDOK), &ok);
    // The helper is not waited for here: the click can only be handled once this procedure has
    // returned to the dialog's loop. The test collects its exit code later.
    g_run->clicker = Spawn({"xdotool", "mousemove", std::to_string((ok.left + ok.right) / 2),
                            std::to_string((ok.top + ok.bottom) / 2), "click", "1"});
    return 1;
  }
  // The low 16 bits of wparam hold the control's id; the high ones hold the notification code and
  // are masked off.
  if (message == WM_COMMAND && (wparam & 0xFFFF) == IDOK) {
    PlatformEndDialog(dialog, 1);
    return 1;
  }
  return 0;
}

// The dialog shows on the server exactly as the offscreen render has it,
// and a real click on OK ends it with 1.
TEST_F(X11Display, ADialogClickedOnOkEndsWithOneAndShowsAsRendered) {
  constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
  const LDialogTableItem items[] = {
      {kLabel, 100, u"Shown on X", kChild, 0, 7, 7, 100, 10},
      {kButton, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 46, 40, 50, 14},
  };
  LDialogTable table{0, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 30, 30, 150, 62, u"Probe", 0, items, 2};
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  LClickRun run;
  run.test = this;
  run.xwdPath = folder_.Native("dialog.xwd");
  // Set before the call below, which runs the whole dialog and returns only when it has ended.
  g_run = &run;
  int64_t result = PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), 0, &ClickedProc, 0);
  g_run = nullptr;
  EXPECT_EQ(WaitFor(run.clicker), 0);
  EXPECT_EQ(result, 1);
  // Two empty images would compare as equal with 0 differing pixels, so both must hold something
  // first.
  ASSERT_FALSE(run.shown.empty()) << "no xwd capture";
  ASSERT_FALSE(run.rendered.empty());
  EXPECT_EQ(run.shownW, run.renderedW);
  EXPECT_EQ(run.shownH, run.renderedH);
  EXPECT_EQ(Differing(run.shown, run.rendered), 0);
}

struct LKeySeen {
  bool seen = false;
  bool ctrl = false, shift = false;
  int64_t lparam = 0;
};
LKeySeen* g_keys = nullptr;

int64_t KeyProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  // 0x41 is the virtual key of A. Ctrl and Shift send key-down messages of their own, which go on
  // to the default procedure.
  if (message == WM_KEYDOWN && wparam == 0x41 && g_keys) {
    g_keys->seen = true;
    // The high bit of the 16-bit state means the key is down. It is read while the message is
    // handled, since xdotool releases the modifiers right after the A.
    g_keys->ctrl = (PlatformGetKeyState(VK_CONTROL) & 0x8000) != 0;
    g_keys->shift = (PlatformGetKeyState(VK_SHIFT) & 0x8000) != 0;
    g_keys->lparam = lparam;
    return 0;
  }
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

TEST_F(X11Display, KeysFromTheServerArriveAsVirtualKeysWithTheirModifiers) {
  // The static initialiser registers the class once per process, even when the test is repeated.
  static const uint16_t registered = PlatformRegisterClass({u"X11KeyProbe", &KeyProc, 0, 0, 0x303030, nullptr});
  ASSERT_NE(registered, 0);
  PlatformWindow w = PlatformCreateWindow(0, u"X11KeyProbe", u"Keys", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50,
                                          300, 200, 0, 0, nullptr);
  ASSERT_NE(w, 0u);
  made_.push_back(w);
  PlatformSetActiveWindow(w);
  PlatformSetFocus(w);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    uint64_t xid = PlatformX11WindowOf(w);
    return xid && PlatformX11PresentCount() > 0 && FocusedXWindow() == xid;
  })) << "the window never had the X focus";
  LKeySeen keys;
  g_keys = &keys;
  helpers_.push_back(Spawn({"xdotool", "key", "ctrl+shift+a"}));
  EXPECT_TRUE(PumpMessagesUntil([&] { return keys.seen; }));
  // The window lives until TearDown but keys does not, so the pointer is cleared before later
  // messages could reach it.
  g_keys = nullptr;
  EXPECT_TRUE(keys.ctrl);
  EXPECT_TRUE(keys.shift);
  // Bits 16 to 23 of lparam carry the scan code: 0x001E0001 shifted right by 16 and masked gives
  // 0x1E.
  EXPECT_EQ((keys.lparam >> 16) & 0xFF, 0x1E) << "the scan code of A";
}

// The cursor the server shows, as XFixes reads it: width, height, hot
// spot and the first pixel (ARGB); false when none could be read.
bool ShownCursor(int32_t* width, int32_t* height, int32_t* hotX, int32_t* hotY, uint32_t* first) {
  // A connection of its own asks the server directly, so the answer does not depend on what the
  // layer believes it has set.
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XFixesCursorImage* image = XFixesGetCursorImage(d);
  bool read = image != nullptr;
  if (image) {
    *width = image->width, *height = image->height, *hotX = image->xhot, *hotY = image->yhot;
    *first = static_cast<uint32_t>(image->pixels[0]);
    XFree(image);
  }
  XCloseDisplay(d);
  return read;
}

TEST_F(X11Display, APictureCursorShowsInColourWithItsHotSpot) {
  static const uint16_t registered =
      PlatformRegisterClass({u"X11CursorProbe", &PlatformDefWindowProc, 0, 0, 0x303030, nullptr});
  ASSERT_NE(registered, 0);
  PlatformWindow w =
      PlatformCreateWindow(0, u"X11CursorProbe", u"Cursor", WS_POPUP | WS_VISIBLE, 40, 40, 200, 150, 0, 0, nullptr);
  ASSERT_NE(w, 0u);
  made_.push_back(w);
  ASSERT_TRUE(PumpMessagesUntil([&] { return PlatformX11WindowOf(w) && PlatformX11PresentCount() > 0; }));
  // The server shows a window's cursor only while the pointer is over it. The point 120, 100 lies
  // inside the window, which spans 40 to 240 across and 40 to 190 down.
  helpers_.push_back(Spawn({"xdotool", "mousemove", "120", "100"}));
  uint8_t* colorBits = nullptr;
  uint8_t* maskBits = nullptr;
  PlatformGdiObject color = PlatformCreateDibSection(8, 8, &colorBits);
  PlatformGdiObject mask = PlatformCreateDibSection(8, 8, &maskBits);  // black: shown everywhere
  // The bytes run blue, green, red, alpha, so each pixel is 00 00 FF FF in memory, which is the
  // ARGB value 0xFFFF0000 awaited below.
  for (int i = 0; i < 64; ++i) colorBits[4 * i + 2] = 0xFF, colorBits[4 * i + 3] = 0xFF;  // opaque red
  // The hot spot's two numbers differ, so swapped coordinates would show up in the checks.
  const uint32_t cursor = PlatformCreateImageCursor(color, mask, 1, 6);
  PlatformDeleteObject(color);
  PlatformDeleteObject(mask);
  ASSERT_NE(cursor, 0u);
  const uint32_t before = PlatformSetCursor(cursor);
  int32_t width = 0, height = 0, hotX = 0, hotY = 0;
  uint32_t first = 0;
  // Size and colour are tested together, and repeatedly, because the server may still show the
  // earlier cursor.
  EXPECT_TRUE(PumpMessagesUntil([&] {
    return ShownCursor(&width, &height, &hotX, &hotY, &first) && width == 8 && first == 0xFFFF0000u;
  })) << "shown: " << width << " x " << height << ", first pixel " << std::hex << first;
  EXPECT_EQ(hotX, 1);
  EXPECT_EQ(hotY, 6);
  // The earlier cursor is put back first, so the picture cursor is no longer in use when it is
  // destroyed.
  PlatformSetCursor(before);
  EXPECT_TRUE(PlatformDestroyImageCursor(cursor));
  EXPECT_TRUE(PumpMessagesUntil([&] { return ShownCursor(&width, &height, &hotX, &hotY, &first) && first != 0xFFFF0000u; }))
      << "back to the arrow";
}

// A menu is an override-redirect window at the place the layer gives it,
// and Esc from the server closes it.
TEST_F(X11Display, AMenuIsAnOverrideRedirectWindowThatEscCloses) {
  static const uint16_t registered = PlatformRegisterClass({u"X11MenuOwner", &PlatformDefWindowProc, 0, 0, 0x303030, nullptr});
  ASSERT_NE(registered, 0);
  PlatformWindow owner = PlatformCreateWindow(0, u"X11MenuOwner", u"Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40,
                                              40, 400, 300, 0, 0, nullptr);
  ASSERT_NE(owner, 0u);
  made_.push_back(owner);
  PlatformSetActiveWindow(owner);
  ASSERT_TRUE(PumpMessagesUntil([&] { return FocusedXWindow() == PlatformX11WindowOf(owner) && PlatformX11WindowOf(owner); }));
  PlatformMenu menu = PlatformCreatePopupMenu();
  PlatformAppendMenu(menu, MF_STRING, 10, u"&First");
  PlatformAppendMenu(menu, MF_STRING, 11, u"&Second");
  // The procedure below is passed as a plain function, which cannot capture locals; statics are
  // within its reach without a capture.
  static bool checked;
  static bool overrideRedirect;
  static LRect placed;
  static XWindowAttributes attributes;
  // Statics keep their values between runs, so a repeated test has to reset them.
  checked = overrideRedirect = false;
  static pid_t escaper;
  escaper = -1;
  // Looked at once the menu window is shown, then Esc comes from the server.
  PlatformSetWindowTimer(owner, 7, 20);
  static PlatformWindow ownerWindow;
  ownerWindow = owner;
  auto proc = [](PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t, uint64_t) -> int64_t {
    if (message == WM_TIMER && wparam == 7 && !checked) {
      // "#32768" is the class name that Win32 gives to menu windows.
      PlatformWindow shown = PlatformFindWindow(u"#32768", nullptr);
      uint64_t xid = shown ? PlatformX11WindowOf(shown) : 0;
      if (xid && PlatformX11PresentCount() > 0) {
        PlatformX11Sync();
        Display* d = XOpenDisplay(nullptr);
        XGetWindowAttributes(d, static_cast<Window>(xid), &attributes);
        Window child;
        int x = 0, y = 0;
        // The window's origin is translated to the root window, which gives its place on the
        // screen whatever its parent is.
        XTranslateCoordinates(d, static_cast<Window>(xid), DefaultRootWindow(d), 0, 0, &x, &y, &child);
        XCloseDisplay(d);
        overrideRedirect = attributes.override_redirect;
        PlatformGetWindowRect(shown, &placed);
        // From here on placed holds the distance between the X window and the layer's rectangle.
        // If both stand at 200, 150 it is 0, 0.
        placed = {x - placed.left, y - placed.top, 0, 0};
        checked = true;
        escaper = Spawn({"xdotool", "key", "Escape"});
      }
      return 0;
    }
    return PlatformDefSubclassProc(w, message, wparam, lparam);
  };
  PlatformSetWindowSubclass(owner, proc, 1, 0);
  // Runs its own loop until the menu closes, so the look at the window and the Esc have to come
  // from the owner's timer. With TPM_RETURNCMD it returns the chosen id, 10 or 11, or 0 for none.
  int64_t chosen = PlatformTrackPopupMenu(menu, TPM_RETURNCMD, 200, 150, owner);
  PlatformRemoveWindowSubclass(owner, proc, 1);
  PlatformKillWindowTimer(owner, 7);
  helpers_.push_back(escaper);
  PlatformDestroyMenu(menu);
  EXPECT_EQ(chosen, 0) << "Esc chooses nothing";
  ASSERT_TRUE(checked);
  EXPECT_TRUE(overrideRedirect);
  EXPECT_EQ(placed.left, 0) << "the X window stands where the layer put the menu";
  EXPECT_EQ(placed.top, 0);
}

}  // namespace
