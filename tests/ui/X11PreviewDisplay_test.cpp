// The preview display on a real X server: what the server shows of it is
// what the layer rendered, and xdotool clicks on its corner buttons reach
// the parent as the numbered events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "Xvfb.h"
#include "frame/FrameSink.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFormat.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/X11Display.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/preview/PreviewDisplay.h"
#include "ui/window/WindowBase.h"

namespace {

// Shows a preview display in a dialog on an Xvfb server and compares three pictures of it: the
// server's own, the window surface and the display's back buffer. OnInitDialog puts one gradient
// frame into the sink and starts a timer; the first tick after the frame was drawn and presented
// takes the pictures and clicks the fullscreen button. The events of that click lead to a click on
// the grid button, whose events end the dialog with 1. The host object keeps all results, and the
// test checks them after the server has stopped.
constexpr int32_t kDisplayId = 3000;

class LPreviewHost : public LWindow {
 public:
  LPreviewHost() : display(0x302010, true, true) {}
  void OnInitDialog() override {
    PlatformSetWindowPos(hwnd, 0, 40, 40, 360, 240, SWP_NOZORDER);
    // The display covers the whole 360 by 240 dialog. The later comparison of its back buffer with
    // the window capture needs both to have the same size and origin.
    PlatformSetWindowPos(PlatformGetDlgItem(hwnd, kDisplayId), 0, 0, 0, 360, 240, SWP_NOZORDER);
    display.Attach(this, kDisplayId);
    // Slot i reports code 40 + i, so slot 0 gives 40 and slot 5 gives 45. DialogProc tells the
    // events apart by these numbers.
    for (int i = 0; i < 16; ++i) display.eventCodes[i] = 40 + i;
    display.buttons.SetGridButtonEnabled(true);
    LVideoFormat format;
    format.image.Set(kPixelBgra32, 160, 90);
    sink = display.CreateFrameSink(format);
    LVideoFrame frame;
    frame.buffer.Allocate(LImageFormat(kPixelBgra32, 160, 90));
    for (int32_t y = 0; y < 90; ++y)
      for (int32_t x = 0; x < 160; ++x) {
        // Rows are stride0 bytes apart, which need not be 4 * 160, so the address goes through the
        // stride.
        uint8_t* p = frame.buffer.GetBits() + y * frame.buffer.stride0 + 4 * x;
        // Blue rises from left to right and green from top to bottom: x = 80 gives 80 * 255 / 159
        // = 128, and the last column gives 255. No two pixels of the frame are equal, so a shifted
        // or mirrored picture differs.
        p[0] = uint8_t(x * 255 / 159), p[1] = uint8_t(y * 255 / 89), p[2] = 0x80, p[3] = 255;
      }
    sink->PutFrame(frame);
    PlatformSetWindowTimer(hwnd, 1, 20);
  }
  // Button rectangles are relative to the display, while xdotool moves the pointer in screen
  // coordinates, hence the conversion. The helper is not waited for here, since the dialog must go
  // on handling messages to receive the click; the test collects the process ids afterwards.
  void Click(const LRect& r) {
    LPoint at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    PlatformClientToScreen(display.hwnd, &at);
    helpers.push_back(xvfb_test::SpawnTool({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"}));
  }
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    // Needs both a present on the server and a picture put by the display, as the window could be
    // presented before the frame is in it.
    if (message == WM_TIMER && wparam == 1 && PlatformX11PresentCount() > 0 && display.display.PutCount() > 0) {
      PlatformKillWindowTimer(hwnd, 1);
      PlatformX11Sync();
      // All three pictures are taken in this one step, before the first click can change how the
      // display looks.
      shown = xvfb_test::Xwd(PlatformX11WindowOf(hwnd), xwdPath, &shownW, &shownH);
      int32_t w = 0, h = 0;
      if (PlatformWindowSurfaceSize(hwnd, &w, &h)) {
        rendered.assign(static_cast<size_t>(w) * h * 4, 0);
        if (!PlatformCaptureWindow(hwnd, rendered.data(), w, h)) rendered.clear();
        renderedW = w, renderedH = h;
      }
      PlatformSaveWindowScreenshot(hwnd, pngPath.c_str());
      backW = display.display.width, backH = display.display.height;
      // A copy, because the display may draw over its buffer once the clicks arrive.
      back.assign(display.display.Pixels(), display.display.Pixels() + size_t(backW) * backH);
      Click(display.buttons.fullscreenButton.rect);
      return 1;
    }
    // The display's events come as messages counted from kControlEventBase: base + 41 is code 41,
    // with the position in wparam and lparam.
    if (message >= kControlEventBase && message < kControlEventBase + 100) {
      const int32_t code = static_cast<int32_t>(message - kControlEventBase);
      if (code == 45 || code == 47 || code == 48 || code == 53) return 1;  // moves, enter, leave, drag
      events.push_back(code);
      const LPoint at{static_cast<int32_t>(wparam), static_cast<int32_t>(lparam)};
      // Each click gives 40 and then 41. At the first 41 the list holds two events, which starts
      // the second click; at the next 41 it holds four, which ends the dialog.
      if (code == 41 && events.size() == 2) {
        // The position must lie at the clicked button, so the event is tied to the place and not
        // just to its number.
        onFullscreen = at.x >= display.buttons.fullscreenButton.rect.left && at.y < display.buttons.fullscreenButton.rect.bottom;
        Click(display.buttons.gridButton.rect);
      } else if (code == 41) {
        onGrid = at.y >= display.buttons.gridButton.rect.top && at.y < display.buttons.gridButton.rect.bottom;
        PlatformEndDialog(hwnd, 1);
      }
      return 1;
    }
    return LWindow::DialogProc(message, wparam, lparam);
  }
  LPreviewDisplay display;
  LFrameSinkRef sink;
  std::string xwdPath, pngPath;
  std::vector<uint8_t> shown, rendered;
  int shownW = 0, shownH = 0, renderedW = 0, renderedH = 0;
  std::vector<uint32_t> back;  // the display's own render at that moment
  int32_t backW = 0, backH = 0;
  std::vector<pid_t> helpers;
  std::vector<int32_t> events;
  bool onFullscreen = false, onGrid = false;
};

TEST(X11PreviewDisplay, ShowsAsRenderedAndItsButtonsGiveTheNumberedEvents) {
  dialog_test::EnsureTestControls();
  RegisterLpcWindowClass();
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  ScratchFolder folder;
  LPreviewHost host;
  host.xwdPath = folder.Native("preview.xwd");
  // With this variable set, the screenshot goes to the given path instead of the scratch folder.
  const char* keep = std::getenv("RODUVIDO_PREVIEW_PNG");
  host.pngPath = keep ? keep : folder.Native("preview.png");
  const LDialogTableItem items[] = {{kLpcClassName, kDisplayId, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 100, 100}};
  const LDialogTable table{9314, WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 150, u"Preview", 0, items, 1};
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  const int64_t result = PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                        reinterpret_cast<int64_t>(&host));
  for (pid_t helper : host.helpers) EXPECT_EQ(xvfb_test::WaitTool(helper), 0);
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  EXPECT_EQ(result, 1);
  EXPECT_EQ(host.events, (std::vector<int32_t>{40, 41, 40, 41}));
  EXPECT_TRUE(host.onFullscreen);
  EXPECT_TRUE(host.onGrid);
  ASSERT_FALSE(host.shown.empty()) << "no xwd capture";
  ASSERT_EQ(host.shownW, host.renderedW);
  ASSERT_EQ(host.shownH, host.renderedH);
  int64_t differing = 0;
  // Steps one pixel of four bytes at a time and compares the three colour bytes; the fourth is
  // left out.
  for (size_t i = 0; i < host.shown.size(); i += 4)
    differing += host.shown[i] != host.rendered[i] || host.shown[i + 1] != host.rendered[i + 1] ||
                 host.shown[i + 2] != host.rendered[i + 2];
  EXPECT_EQ(differing, 0);
  // The display fills the dialog: the server shows its back buffer.
  ASSERT_EQ(host.backW, host.shownW);
  ASSERT_EQ(host.backH, host.shownH);
  int64_t fromBack = 0;
  for (size_t i = 0; i < host.back.size(); ++i) {
    const uint32_t p = host.back[i];
    const uint8_t* q = &host.shown[4 * i];
    // The back buffer holds a pixel as one number with blue in the low byte: 0x302010 must appear
    // in the capture as the bytes 0x10, 0x20, 0x30.
    fromBack += q[0] != (p & 0xFF) || q[1] != (p >> 8 & 0xFF) || q[2] != (p >> 16 & 0xFF);
  }
  EXPECT_EQ(fromBack, 0);
}

}  // namespace
