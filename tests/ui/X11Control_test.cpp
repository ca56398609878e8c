// An "LPC" control in a dialog laid out by its root box, on a real X server:
// xdotool hovers, leaves and clicks it, and the window on the server looks
// exactly as the layer rendered it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LayoutDemoDialog.h"
#include "ScratchFolder.h"
#include "Xvfb.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/X11Display.h"

namespace {

using namespace layout_demo;

pid_t Spawn(const std::vector<std::string>& arguments) { return xvfb_test::SpawnTool(arguments); }
int WaitFor(pid_t pid) { return xvfb_test::WaitTool(pid); }

using xvfb_test::Xwd;

// Counts the pixels whose first three bytes differ and leaves the fourth byte out. A size mismatch
// gives -1, which fails a comparison with 0 just as a real difference does. Two empty buffers give
// 0, so the test checks beforehand that both captures hold data.
int64_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int64_t count = 0;
  for (size_t i = 0; i < a.size(); i += 4) count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return count;
}

// The group frame of the demo dialog, recording what the mouse does to it;
// each step of the mouse starts once the last one has arrived (the server
// folds quick motions into one), and a click ends the dialog.
class LWatchedFrame : public LGroupFrame {
 public:
  void OnMouseEnter() override { seen.push_back("enter"); }
  void OnMouseMove(int32_t, int32_t) override {
    // Folds a run of moves into one entry, so the length of seen tells which stage the mouse has
    // reached.
    if (!seen.empty() && seen.back() == "move") return;
    seen.push_back("move");
    // Two entries mean "enter, move": the pointer goes outside. After "leave, enter, move" there
    // are five, and the click follows.
    if (seen.size() == 2) Step({"mousemove", x, outside});
    if (seen.size() == 5) Step({"click", "1"});
  }
  void OnMouseLeave() override {
    seen.push_back("leave");
    // Brings the pointer back in, which gives the second enter and move.
    Step({"mousemove", x, y});
  }
  void Step(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    // The tool is started without waiting, since its events must be handled by the dialog's own
    // loop. The process ids are kept so the test can check each exit status later.
    helpers.push_back(Spawn(arguments));
  }
  std::string x, y, outside;
  std::vector<pid_t> helpers;
  void OnLButtonUp(int32_t, int32_t) override {
    seen.push_back("click");
    if (owner && owner->hwnd) PlatformEndDialog(owner->hwnd, 1);
  }
  std::vector<std::string> seen;
};

class LWatchedDialog : public LDemoWindow {
 public:
  void OnInitDialog() override {
    // The base has to run first, because Attach needs the frame control to exist.
    LDemoWindow::OnInitDialog();
    watched.Attach(this, kQualityFrame);  // takes the frame's window over
    PlatformSetWindowPos(hwnd, 0, 60, 60, 420, 230, SWP_NOZORDER);
    PlatformSetWindowTimer(hwnd, 1, 20);
  }
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    // The timer polls every 20 ms until something has been presented to the server; killing it
    // then makes this block run once.
    if (message == WM_TIMER && wparam == 1 && PlatformX11PresentCount() > 0) {
      PlatformKillWindowTimer(hwnd, 1);
      PlatformX11Sync();
      // Both captures are taken before the first mouse step, so hovering cannot change one and not
      // the other.
      shown = Xwd(PlatformX11WindowOf(hwnd), xwdPath, &shownW, &shownH);
      int32_t w = 0, h = 0;
      if (PlatformWindowSurfaceSize(hwnd, &w, &h)) {
        rendered.assign(static_cast<size_t>(w) * h * 4, 0);
        // An empty buffer marks a failed capture, which the test reports separately from differing
        // pixels.
        if (!PlatformCaptureWindow(hwnd, rendered.data(), w, h)) rendered.clear();
        renderedW = w, renderedH = h;
      }
      LRect frame;
      PlatformGetWindowRect(PlatformGetDlgItem(hwnd, kQualityFrame), &frame);
      // Screen coordinates for xdotool. With the frame's corner at (100, 200), the inside point is
      // (140, 230) and the outside point is at y 170, above the frame.
      watched.x = std::to_string(frame.left + 40);
      watched.y = std::to_string(frame.top + 30);
      watched.outside = std::to_string(frame.top - 30);
      watched.Step({"mousemove", watched.x, watched.y});
      return 1;
    }
    return LDemoWindow::DialogProc(message, wparam, lparam);
  }
  LWatchedFrame watched;
  std::string xwdPath;
  std::vector<uint8_t> shown, rendered;
  int shownW = 0, shownH = 0, renderedW = 0, renderedH = 0;
};

TEST(X11Control, AnLpcControlIsEnteredLeftAndClickedAndShowsAsRendered) {
  dialog_test::EnsureTestControls();
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  // The xdotool and xwd processes inherit this variable and so reach the same server.
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  ScratchFolder folder;
  LWatchedDialog dialog;
  dialog.xwdPath = folder.Native("dialog.xwd");
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(Table());
  const int64_t result = PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                        reinterpret_cast<int64_t>(&dialog));
  // The helpers are reaped while the server still runs, as they need it to finish.
  for (pid_t helper : dialog.watched.helpers) EXPECT_EQ(WaitFor(helper), 0);
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  // 1 is the value OnLButtonUp passes to PlatformEndDialog, so the dialog was closed by the click.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dialog.watched.seen, (std::vector<std::string>{"enter", "move", "leave", "enter", "move", "click"}));
  ASSERT_FALSE(dialog.shown.empty()) << "no xwd capture";
  ASSERT_FALSE(dialog.rendered.empty());
  EXPECT_EQ(dialog.shownW, dialog.renderedW);
  EXPECT_EQ(dialog.shownH, dialog.renderedH);
  EXPECT_EQ(Differing(dialog.shown, dialog.rendered), 0);
}

}  // namespace
