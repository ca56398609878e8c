// Files dragged from a second process through XDND onto an element window
// whose content is a file list join the list in name order.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ScratchFolder.h"
#include "Xvfb.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "platform/X11Display.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/ElementDialog.h"
#include "ui/element/ElementWindow.h"
#include "ui/element/FileListPanel.h"
#include "ui/window/DragDrop.h"

namespace {

// Drops files from a second process onto a file list and checks the names the list then holds.
// Once the window is presented, a timer in DialogProc starts this same test program again as the
// drag source. The content's HandleEvent copies the names after the drop and ends the window with
// 1, while a watchdog thread posts kGiveUp after 30 s, which ends it with 2. LDropRun takes the
// list's path into the window and brings the child's process id out, for the test to wait on.
constexpr uint32_t kGiveUp = WM_APP + 9;
constexpr uint64_t kShownTimer = 7;

class LAnyFileList : public LFileListPanel {
 public:
  using LFileListPanel::LFileListPanel;
  // The test files hold only the letter x and cannot be decoded as images, so each record gets a
  // blank 4 by 4 picture instead.
  void MakeThumbnail(LTileRecord* record, int32_t, int32_t) override {
    record->thumbnail.Allocate(LImageFormat(kPixelBgra32, 4, 4));
  }
};

class LFileListContent : public LElementDialog {
 public:
  // Closing here, not in a base destructor, means that the overrides and members of this class
  // still exist while the tree comes down.
  ~LFileListContent() override { Close(); }
  void BuildContent() override { list = AddChildElement<LAnyFileList>(this, 30); }
  void Layout() override { MoveChild(30, {0, 0, Width(), Height()}); }
  int32_t HandleEvent(LElementEvent& event) override {
    // The base class handles the event first, so the request below sees the list as the drop left
    // it.
    const int32_t result = LElementDialog::HandleEvent(event);
    if (event.code == kEvFilesDropped && list) {
      // The window closes the tree as it ends: read the list first.
      LElementRequest get{0x10000B09, reinterpret_cast<uint64_t>(&names), 8, 2};
      list->HandleRequest(get);
      End(1);
    }
    return result;
  }
  LAnyFileList* list = nullptr;
  std::vector<std::u16string> names;
};

struct LDropRun {
  std::string listPath;
  pid_t child = -1;
};

class LDropWindow : public LElementWindow {
 public:
  LDropWindow(LElementDialog* shown, LDropRun* dropRun) : LElementWindow(shown), run(dropRun) {}
  void OnInitDialog() override {
    LElementWindow::OnInitDialog();
    PlatformSetWindowTimer(hwnd, kShownTimer, 20);
  }
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    // The child id stays below 0 until the spawn, so only one source is started. Ticks that come
    // before the first present change nothing, and the timer tries again 20 ms later.
    if (message == WM_TIMER && wparam == kShownTimer && PlatformX11PresentCount() > 0 && run->child < 0) {
      PlatformKillWindowTimer(hwnd, kShownTimer);
      PlatformX11Sync();
      LRect r;
      PlatformGetWindowRect(hwnd, &r);
      char exe[4096] = {};
      // readlink writes no terminating zero. Reading one byte less than the buffer holds keeps the
      // last zero of the initialised array.
      if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return 1;
      // The source role of the drag tests: drags the list onto the point.
      setenv("RODUVIDO_TEST_XDND_LIST", run->listPath.c_str(), 1);
      // The drop point is the middle of the window in screen coordinates: edges at 50 and 250 give
      // 150.
      const std::string point = std::to_string((r.left + r.right) / 2) + "," + std::to_string((r.top + r.bottom) / 2);
      setenv("RODUVIDO_TEST_XDND_POINT", point.c_str(), 1);
      run->child = xvfb_test::SpawnTool({exe, "--gtest_filter=XdndSourceChild.*"}, "", -1, true);
      // The child has its own copy of the environment by now. Removing the variables keeps
      // processes started later from taking the source role.
      unsetenv("RODUVIDO_TEST_XDND_LIST");
      unsetenv("RODUVIDO_TEST_XDND_POINT");
      return 1;
    }
    if (message == kGiveUp) {
      End(2);
      return 1;
    }
    return LElementWindow::DialogProc(message, wparam, lparam);
  }
  LDropRun* run;
};

TEST(X11FileListDrop, FilesFromAnotherProcessJoinInNameOrder) {
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  RegisterLpcWindowClass();
  RegisterExternalDrops();
  ScratchFolder folder;
  // The order c, a, b is not name order, so a list that merely appended the files would fail.
  const std::vector<std::string> files = {folder.Native("c.png"), folder.Native("a.png"), folder.Native("b.png")};
  for (const std::string& f : files) std::ofstream(f) << "x";
  LDropRun run;
  run.listPath = folder.Native("list.txt");
  // Writes one file URI per line, each ended by CR LF as the text/uri-list format wants. as_uri
  // also escapes characters that a URI may not contain.
  std::vector<std::string> python = {"python3", "-c",
                                     "import pathlib,sys\n"
                                     "sys.stdout.write(''.join(pathlib.Path(p).as_uri() + '\\r\\n' for p in sys.argv[1:]))"};
  python.insert(python.end(), files.begin(), files.end());
  ASSERT_EQ(xvfb_test::WaitTool(xvfb_test::SpawnTool(python, run.listPath)), 0);

  LFileListContent content;
  LDropWindow window(&content, &run);
  // A failing run ends after 30 s instead of waiting for ever.
  std::mutex lock;
  std::condition_variable cv;
  bool finished = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (!cv.wait_for(hold, std::chrono::seconds(30), [&] { return finished; }) && window.hwnd)
      PlatformPostWindowMessage(window.hwnd, kGiveUp, 0, 0);
  });
  const bool dropped = window.Run(0, u"X11FileListDrop", 50, 30);
  const std::vector<std::u16string> names = content.names;
  {
    // The flag changes under the mutex, so the watchdog cannot test it, miss the notify and then
    // sleep out its 30 s.
    std::lock_guard<std::mutex> hold(lock);
    finished = true;
  }
  cv.notify_all();
  watchdog.join();
  int childExit = -1;
  if (run.child > 0) {
    // Without a drop the source may still be running, and waiting for it could hang. After a drop
    // it must end by itself with exit code 0.
    if (!dropped) kill(run.child, SIGTERM);
    childExit = xvfb_test::WaitTool(run.child);
  }
  PlatformSetExternalDropSink(nullptr);
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  // The checks come after the teardown, because a failing ASSERT returns at once and would leave
  // the later steps undone.
  ASSERT_TRUE(dropped) << "no drop arrived";
  // Indices 1, 2, 0 of c, a, b give a, b, c.
  EXPECT_EQ(names, (std::vector<std::u16string>{U16(files[1]), U16(files[2]), U16(files[0])}));
  EXPECT_EQ(childExit, 0);
}

}  // namespace
