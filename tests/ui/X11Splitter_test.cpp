// Splitter feedback on a real X server: the inverted line shows in an xwd
// capture of the window, and drawing it a second time gives back exactly
// the capture from before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "Xvfb.h"
#include "platform/Window.h"
#include "platform/WindowPaint.h"
#include "platform/X11Display.h"
#include "ui/window/Splitter.h"

namespace {

// Captures a window from the X server three times: untouched, with the splitter's feedback line
// drawn, and with the line drawn again at the same place. All of it happens in one timer tick of
// OwnerProc after the first present, while the test pumps messages until done is set. The window
// procedure has no context argument, so the results pass through g_captures, which must be set
// before the timer starts and stay valid until the window is destroyed.
constexpr uint64_t kShownTimer = 1;

struct LCaptures {
  std::string path;
  std::vector<uint8_t> before, once, after;
  int w = 0, h = 0;
  bool done = false;
};
LCaptures* g_captures = nullptr;

std::vector<uint8_t> Capture(PlatformWindow window) {
  // The server must have carried out all drawing requests before xwd reads the window, or the
  // capture could be out of date.
  PlatformX11Sync();
  int w = 0, h = 0;
  std::vector<uint8_t> pixels = xvfb_test::Xwd(PlatformX11WindowOf(window), g_captures->path, &w, &h);
  g_captures->w = w, g_captures->h = h;
  return pixels;
}

int64_t OwnerProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_TIMER && wparam == kShownTimer && PlatformX11PresentCount() > 0 && !g_captures->done) {
    PlatformKillWindowTimer(window, kShownTimer);
    LSplitter bar(kVerticalSplitter);
    // The line is as long as the window is high, 200, and 150 is half the window's width of 300.
    bar.dragLength = 200;
    g_captures->before = Capture(window);
    bar.DrawFeedback(window, 150);
    PlatformUpdateWindow(window);
    g_captures->once = Capture(window);
    // Inverting twice restores each byte: 0x30 becomes 0xCF and then 0x30 again. This holds only
    // at the same position and length.
    bar.DrawFeedback(window, 150);
    PlatformUpdateWindow(window);
    g_captures->after = Capture(window);
    g_captures->done = true;
    // The timer is stopped, so this empty message keeps a waiting message loop from blocking.
    PlatformPostWindowMessage(window, WM_NULL, 0, 0);
    return 0;
  }
  return PlatformDefWindowProc(window, message, wparam, lparam);
}

TEST(X11Splitter, FeedbackDrawnTwiceLeavesTheCaptureAsBefore) {
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  ScratchFolder folder;
  LCaptures captures;
  captures.path = folder.Native("window.xwd");
  g_captures = &captures;
  LWindowClass c;
  c.name = u"SplitterXOwner";
  c.proc = &OwnerProc;
  c.background = 0x00604830;
  PlatformRegisterClass(c);
  const PlatformWindow window =
      PlatformCreateWindow(0, u"SplitterXOwner", u"", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, 0, 0, nullptr);
  PlatformSetWindowTimer(window, kShownTimer, 20);
  // The timer comes within a few periods once the window is presented; 500
  // periods (10 s) end a failing run.
  int timers = 0;
  while (!captures.done && timers < 500) {
    LWindowMessage m;
    if (!PlatformGetWindowMessage(&m)) break;
    if (m.message == WM_TIMER) ++timers;
    PlatformDispatchWindowMessage(m);
  }
  PlatformDestroyWindow(window);
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();
  g_captures = nullptr;

  ASSERT_TRUE(captures.done);
  ASSERT_FALSE(captures.before.empty()) << "no xwd capture";
  // Without this check, feedback that draws nothing at all would also leave the last capture equal
  // to the first.
  EXPECT_NE(captures.once, captures.before) << "the line shows";
  EXPECT_EQ(captures.after, captures.before);
}

}  // namespace
