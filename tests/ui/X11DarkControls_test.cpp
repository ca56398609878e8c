// A dark check box and a dark edit on a real X server: xdotool clicks the
// box and types into the edit; the state and the window as xwd captures it
// equal what the same steps give offscreen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "Xvfb.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/X11Display.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kCheck = 30, kEdit = 31;
// The three timers share one window and are told apart by these ids: the first waits for the
// dialog to appear, the second delays the capture, the third bounds the whole run.
constexpr uint64_t kShownTimer = 1, kCaptureTimer = 2, kGuardTimer = 3;

// Both runs build their dialog from this one table, which is what makes their pixels comparable.
// The last value of kTable is the item count and has to follow changes made here.
const LDialogTableItem kItems[] = {
    {kButtonClassName, kCheck, u"Loop playback", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 10, 90,
     12},
    {kEditClassName, kEdit, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 10, 30, 90, 14},
    {kButtonClassName, IDOK, u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 110, 30, 40, 14},
};
const LDialogTable kTable = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 160, 52, u"", 0, kItems, 3};

std::u16string TextOf(PlatformWindow w) {
  char16_t text[64] = {};
  PlatformGetWindowText(w, text, 64);
  return text;
}

// A point for clicking near the left end of a control: 8 pixels in plus dx, at half the height.
// For a control with left 100, top 50 and bottom 70, a dx of 20 gives (128, 60).
LPoint CentreOf(PlatformWindow w, int32_t dx = 0) {
  LRect r;
  PlatformGetWindowRect(w, &r);
  return {r.left + 8 + dx, (r.top + r.bottom) / 2};
}

// What a run leaves behind, filled by Capture in both runs so that they can be compared field by
// field.
struct LOutcome {
  bool checked = false;
  std::u16string text;
  std::vector<uint8_t> rendered;
  int32_t width = 0, height = 0;
};

// Reads the state and then the pixels. When the surface has no size or the capture fails, rendered
// stays empty, which the test checks before it compares.
void Capture(PlatformWindow dialog, LOutcome* out, LWindowBase* window) {
  out->checked = IsCheckBoxChecked(window, kCheck);
  out->text = TextOf(PlatformGetDlgItem(dialog, kEdit));
  if (!PlatformWindowSurfaceSize(dialog, &out->width, &out->height)) return;
  out->rendered.assign(static_cast<size_t>(out->width) * out->height * 4, 0);
  if (!PlatformCaptureWindow(dialog, out->rendered.data(), out->width, out->height)) out->rendered.clear();
}

// On the server: the box is clicked once shown; once it reports the
// click, the edit is clicked and typed into; once it holds the text, the
// focus goes back to the box and the window is captured.
class LDrivenDialog : public LWindow {
 public:
  void OnInitDialog() override {
    // Moves the dialog but keeps its size, since the picture must have the same dimensions as the
    // offscreen one.
    PlatformSetWindowPos(hwnd, 0, 60, 60, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    PlatformSetWindowTimer(hwnd, kShownTimer, 20);
    PlatformSetWindowTimer(hwnd, kGuardTimer, 30000);  // ends a failing run
  }
  void Step(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    helpers.push_back(xvfb_test::SpawnTool(arguments));
  }
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    // Nothing is clicked until the first present, as the pointer needs a window on the server to
    // hit.
    if (message == WM_TIMER && wparam == kShownTimer && PlatformX11PresentCount() > 0) {
      PlatformKillWindowTimer(hwnd, kShownTimer);
      const LPoint p = CentreOf(PlatformGetDlgItem(hwnd, kCheck));
      Step({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
      return 1;
    }
    // The clicked flag lets the first notification from the box start the typing and keeps later
    // ones from starting it again. The message still goes on to the base class below.
    if (message == WM_COMMAND && (wparam & 0xFFFF) == kCheck && !clicked) {
      clicked = true;
      const LPoint p = CentreOf(PlatformGetDlgItem(hwnd, kEdit), 20);
      // One xdotool process does the click and the typing in sequence, so the letters cannot
      // overtake the click that gives the edit its focus.
      Step({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1", "type", "--delay", "40", "abc"});
    }
    // The low word of wparam is the control id and the high word the notification. The text passes
    // through "a" and "ab" first, so the comparison waits for the full "abc".
    if (message == WM_COMMAND && (wparam & 0xFFFF) == kEdit && (wparam >> 16) == EN_CHANGE &&
        TextOf(PlatformGetDlgItem(hwnd, kEdit)) == u"abc") {
      // The offscreen run also ends with the focus on the box; a caret left in the edit would make
      // the pictures differ.
      PlatformSetFocus(PlatformGetDlgItem(hwnd, kCheck));
      PlatformSetWindowTimer(hwnd, kCaptureTimer, 100);
    }
    if (message == WM_TIMER && wparam == kCaptureTimer) {
      PlatformKillWindowTimer(hwnd, kCaptureTimer);
      // Pending painting is done and the server brought up to date before xwd reads the window, so
      // the capture shows the final state.
      PlatformUpdateWindow(hwnd);
      PlatformX11Sync();
      shown = xvfb_test::Xwd(PlatformX11WindowOf(hwnd), xwdPath, &shownW, &shownH);
      Capture(hwnd, &outcome, this);
      PlatformEndDialog(hwnd, 1);
      return 1;
    }
    if (message == WM_TIMER && wparam == kGuardTimer) {
      // Result 2 tells a timed-out run from a finished one, which ends with 1.
      PlatformEndDialog(hwnd, 2);
      return 1;
    }
    return LWindow::DialogProc(message, wparam, lparam);
  }
  bool clicked = false;
  std::vector<pid_t> helpers;
  std::string xwdPath;
  std::vector<uint8_t> shown;
  int shownW = 0, shownH = 0;
  LOutcome outcome;
};

// Handles what is queued and returns once the queue is empty, without waiting for new messages.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// The same steps offscreen, as messages.
LOutcome OffscreenRun() {
  // Declared in this function because the dialog holds a pointer to it, so it has to live until
  // the dialog is destroyed below.
  LWindow window;
  window.DisableDarkTheme();
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
  PlatformWindow dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                            reinterpret_cast<int64_t>(&window));
  Pump();
  PlatformWindow check = PlatformGetDlgItem(dialog, kCheck), edit = PlatformGetDlgItem(dialog, kEdit);
  // The position is packed with y in the high word and x in the low word, here (8, 5) within the
  // box.
  PlatformSendMessage(check, WM_LBUTTONDOWN, MK_LBUTTON, (5 << 16) | 8);
  PlatformSendMessage(check, WM_LBUTTONUP, 0, (5 << 16) | 8);
  // Stands in for the click on the edit in the server run.
  PlatformSetFocus(edit);
  for (char16_t c : std::u16string(u"abc")) PlatformSendMessage(edit, WM_CHAR, c, 1);
  PlatformSetFocus(check);
  Pump();
  PlatformUpdateWindow(dialog);
  LOutcome out;
  // Has to come before the dialog is destroyed, since it reads the controls and the window's
  // surface.
  Capture(dialog, &out, &window);
  PlatformDestroyWindow(dialog);
  Pump();
  return out;
}

// Returns -1 for buffers of different length, otherwise the number of four-byte pixels that differ
// in their first three bytes. The fourth byte is not compared.
int64_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int64_t count = 0;
  for (size_t i = 0; i < a.size(); i += 4) count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return count;
}

TEST(X11DarkControls, XdotoolTogglesTheBoxAndTypesIntoTheEditAsOffscreen) {
  PlatformRegisterStandardControls();
  // The offscreen run comes before the X display is opened, so it gives the reference without a
  // server involved.
  const LOutcome offscreen = OffscreenRun();
  EXPECT_TRUE(offscreen.checked);
  EXPECT_EQ(offscreen.text, u"abc");
  ASSERT_FALSE(offscreen.rendered.empty());

  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  ScratchFolder folder;
  LDrivenDialog dialog;
  dialog.DisableDarkTheme();
  dialog.xwdPath = folder.Native("dark.xwd");
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
  const int64_t result = PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                        reinterpret_cast<int64_t>(&dialog));
  // Checks that xdotool itself succeeded, and does so before the server it talks to is stopped.
  for (pid_t helper : dialog.helpers) EXPECT_EQ(xvfb_test::WaitTool(helper), 0);
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  ASSERT_EQ(result, 1) << "the steps did not finish";
  EXPECT_TRUE(dialog.outcome.checked);
  EXPECT_EQ(dialog.outcome.text, u"abc");
  ASSERT_FALSE(dialog.shown.empty()) << "no xwd capture";
  EXPECT_EQ(dialog.shownW, dialog.outcome.width);
  EXPECT_EQ(dialog.shownH, dialog.outcome.height);
  EXPECT_EQ(Differing(dialog.shown, dialog.outcome.rendered), 0) << "the server shows what was rendered";
  // Together with the check above this ties all three pictures together: server to layer, and
  // layer to offscreen.
  EXPECT_EQ(Differing(dialog.outcome.rendered, offscreen.rendered), 0) << "the same as offscreen";
}

}  // namespace
