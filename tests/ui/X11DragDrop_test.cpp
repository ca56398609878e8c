// XDND on a real X server: a second process of ours (this program again,
// in the source role) drags a text/uri-list that Python's
// pathlib.Path.as_uri() wrote onto a window of ours, which gets the same
// paths.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "Xvfb.h"
#include "platform/Window.h"
#include "platform/X11Display.h"
#include "platform/X11DragSource.h"
#include "ui/window/DragDrop.h"
#include "ui/window/WindowBase.h"

namespace {

// These two variables carry the list's path and the drop point to the second process, and their
// presence is what puts it in the source role.
constexpr const char* kListVariable = "RODUVIDO_TEST_XDND_LIST";
constexpr const char* kPointVariable = "RODUVIDO_TEST_XDND_POINT";
constexpr uint32_t kGiveUp = WM_APP + 7;
constexpr uint64_t kShownTimer = 1;

// The source role: presses the button away from every window, takes the
// pointer for the drag, and has xdotool move it onto the target and let go.
struct LSourceSteps {
  std::string x, y;
  // Stays -1 until the drag's callback has started xdotool.
  pid_t mover = -1;
};

TEST(XdndSourceChild, DragsTheListOntoThePoint) {
  const char* list = std::getenv(kListVariable);
  const char* point = std::getenv(kPointVariable);
  // In an ordinary run of the whole program the variables are unset, so this test steps aside.
  if (!list || !point) GTEST_SKIP() << "only as the second process of X11DragDrop";
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  std::ifstream in(list, std::ios::binary);
  LDragOffer offer;
  offer.format = CF_HDROP;
  // The file is taken byte for byte, CR LF line ends included, as the data offered.
  offer.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  LSourceSteps steps;
  const std::string p(point);
  // Splits at the comma: "250,180" gives x "250" and y "180".
  steps.x = p.substr(0, p.find(','));
  steps.y = p.substr(p.find(',') + 1);
  // Waiting here makes sure the button is already down when the drag begins. The point lies well
  // outside the target, which covers 100 to 400 across and 100 to 300 down.
  ASSERT_EQ(xvfb_test::WaitTool(xvfb_test::SpawnTool({"xdotool", "mousemove", "1270", "1015", "mousedown", "1"})), 0);
  const uint32_t effect = PlatformX11DoDragDrop(
      {offer}, DROPEFFECT_COPY,
      [](void* context) {
        auto* s = static_cast<LSourceSteps*>(context);
        // Started from within the drag call, because that call does not return until the drag is
        // over and the pointer has to move meanwhile.
        s->mover = xvfb_test::SpawnTool({"xdotool", "mousemove", s->x, s->y, "mouseup", "1"}, "", -1, true);
      },
      &steps);
  EXPECT_EQ(xvfb_test::WaitTool(steps.mover), 0);
  PlatformCloseX11Display();
  EXPECT_EQ(effect, DROPEFFECT_COPY);
}

class LFileTarget : public LDropTargetClient {
 public:
  bool AcceptsFormat(uint32_t format) override { return format == CF_HDROP; }
  void OnDrop(uint32_t, const LDroppedData* data, LPoint) override {
    // The cast relies on AcceptsFormat, which lets CF_HDROP through and nothing else.
    dropped = static_cast<const LDroppedFiles*>(data)->paths;
    done = true;
    // Wakes the test's loop, which waits for a message.
    PlatformPostWindowMessage(Window(), WM_NULL, 0, 0);
  }
  std::vector<std::u16string> dropped;
  bool done = false;
};

// State shared by the test body and the window procedure: the list to drag, the source's process
// id (-1 before it starts) and whether the watchdog gave up.
struct LTargetRun {
  std::string list;
  pid_t child = -1;
  bool gaveUp = false;
};
// TargetProc is a plain function with no context argument, so it finds the run here. The pointer
// is set before the window exists and cleared after it is destroyed.
LTargetRun* g_run = nullptr;

int64_t TargetProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  // The child test keeps a second timer tick from starting a second source.
  if (message == WM_TIMER && wparam == kShownTimer && PlatformX11PresentCount() > 0 && g_run->child < 0) {
    // Shown on the server: the source may start.
    PlatformKillWindowTimer(window, kShownTimer);
    PlatformX11Sync();
    char exe[4096] = {};
    // readlink writes no terminating zero; the zeroed buffer and the size one short of it supply
    // one.
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return 0;
    // Set just around the spawn, so the child inherits both variables and this process does not
    // keep them.
    setenv(kListVariable, g_run->list.c_str(), 1);
    // A point inside the target window: 150 pixels from its left edge at 100 and 80 below its top
    // at 100.
    setenv(kPointVariable, "250,180", 1);
    g_run->child = xvfb_test::SpawnTool({exe, "--gtest_filter=XdndSourceChild.*"}, "", -1, true);
    unsetenv(kListVariable);
    unsetenv(kPointVariable);
    return 0;
  }
  if (message == kGiveUp) {
    g_run->gaveUp = true;
    return 0;
  }
  return PlatformDefWindowProc(window, message, wparam, lparam);
}

TEST(X11DragDrop, AUriListFromAnotherProcessArrivesAsTheSamePaths) {
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  RegisterExternalDrops();
  ScratchFolder folder;
  // Spaces, accented letters, # and % are characters that as_uri percent-encodes, so the receiving
  // side has to decode them to get the same paths.
  std::vector<std::string> files = {folder.Native("b clip.mp4"), folder.Native("A été #1.mov"),
                                    folder.Native("c 100%.wav")};
  for (const std::string& f : files) std::ofstream(f) << "x";
  LTargetRun run;
  run.list = folder.Native("list.txt");
  std::vector<std::string> python = {"python3", "-c",
                                     "import pathlib,sys\n"
                                     "sys.stdout.write(''.join(pathlib.Path(p).as_uri() + '\\r\\n' for p in sys.argv[1:]))"};
  python.insert(python.end(), files.begin(), files.end());
  ASSERT_EQ(xvfb_test::WaitTool(xvfb_test::SpawnTool(python, run.list)), 0);
  g_run = &run;

  LWindowClass c;
  c.name = u"XdndTarget";
  c.proc = &TargetProc;
  PlatformRegisterClass(c);
  LWindowBase window;
  window.hwnd = PlatformCreateWindow(0, u"XdndTarget", u"Drop here", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, 0, 0,
                                     nullptr);
  LFileTarget target;
  ASSERT_TRUE(target.Register(&window));
  PlatformSetWindowTimer(window.hwnd, kShownTimer, 20);
  // A failing run ends after 30 s instead of waiting for ever.
  std::mutex lock;
  std::condition_variable cv;
  bool finished = false;
  const PlatformWindow hwnd = window.hwnd;
  // The loop below blocks while no message comes, so the time limit lives in a thread of its own
  // and is delivered as a posted message.
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> hold(lock);
    // wait_for gives false when the 30 seconds pass with finished still false; a normal end posts
    // nothing.
    if (!cv.wait_for(hold, std::chrono::seconds(30), [&] { return finished; }))
      PlatformPostWindowMessage(hwnd, kGiveUp, 0, 0);
  });
  while (!target.done && !run.gaveUp) {
    LWindowMessage m;
    if (!PlatformGetWindowMessage(&m)) break;
    PlatformDispatchWindowMessage(m);
  }
  {
    // Setting the flag under the lock keeps the change from slipping between the watchdog's check
    // and its sleep, where the notification would be lost.
    std::lock_guard<std::mutex> hold(lock);
    finished = true;
  }
  cv.notify_all();
  // Joined before the window is destroyed, so a late message still has a window to go to, and
  // before the lock and condition variable go out of scope.
  watchdog.join();
  // The source ends once its drop is finished; a stuck one is ended.
  int childExit = -1;
  if (run.child > 0) {
    // A source whose drop never arrived might not end by itself, and WaitTool would then hold the
    // test.
    if (!target.done) kill(run.child, SIGTERM);
    childExit = xvfb_test::WaitTool(run.child);
  }
  target.Revoke();
  PlatformDestroyWindow(window.hwnd);
  PlatformSetExternalDropSink(nullptr);
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();
  g_run = nullptr;

  ASSERT_TRUE(target.done) << "no drop arrived";
  std::vector<std::u16string> expected;
  for (const std::string& f : files) expected.push_back(U16(f));
  // The paths are expected in an order that ignores the case of A to Z. Files were listed as b, A,
  // c; with the names folded to lower case the sequence becomes "A été #1.mov", "b clip.mp4", "c
  // 100%.wav". The copies x and y are folded, so the paths themselves keep their case.
  std::sort(expected.begin(), expected.end(), [](const std::u16string& a, const std::u16string& b) {
    std::u16string x = a, y = b;
    for (char16_t& ch : x) ch = ch >= u'A' && ch <= u'Z' ? ch + 32 : ch;
    for (char16_t& ch : y) ch = ch >= u'A' && ch <= u'Z' ? ch + 32 : ch;
    return x < y;
  });
  EXPECT_EQ(target.dropped, expected);
  EXPECT_EQ(childExit, 0) << "the source saw the copy finished";
}

}  // namespace
