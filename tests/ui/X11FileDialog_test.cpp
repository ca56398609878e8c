// The open dialog on a real X server: xdotool types a path into its name
// field and presses Enter, and the dialog returns that path.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "Xvfb.h"
#include "platform/Window.h"
#include "platform/X11Display.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/FileDialog.h"

namespace {

constexpr uint32_t kGiveUp = WM_APP + 7;

int64_t GuardProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  // The guard's end: the dialog's loop stops on the quit message.
  if (message == kGiveUp) PlatformPostQuitMessage(0);
  return PlatformDefWindowProc(window, message, wparam, lparam);
}

TEST(X11FileDialog, APathTypedByXdotoolIsReturned) {
  PlatformRegisterStandardControls();
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  ScratchFolder folder;
  const std::string file = folder.Native("my clip 1.mp4");
  std::ofstream(file) << "x";

  LWindowClass c;
  c.name = u"FileDialogGuard";
  c.proc = &GuardProc;
  PlatformRegisterClass(c);
  const PlatformWindow guard = PlatformCreateWindow(0, u"FileDialogGuard", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr);
  // xdotool waits for the dialog's window, focuses it and types.
  const pid_t typist = xvfb_test::SpawnTool({"xdotool", "search", "--sync", "--name", "^Typed Open$", "windowfocus",
                                             "--sync", "type", "--delay", "15", "--args", "1", file, "key", "Return"},
                                            "", -1, true);
  ASSERT_GT(typist, 0);
  // A failing run ends after 30 s instead of waiting for ever.
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (!cv.wait_for(hold, std::chrono::seconds(30), [&] { return done; })) PlatformPostWindowMessage(guard, kGiveUp, 0, 0);
  });

  LFileDialogOptions o;
  o.title = u"Typed Open";
  o.startFolder = folder.Path("");
  std::vector<std::u16string> paths;
  const int32_t result = RunFileDialog(0, &o, &paths);
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  kill(typist, SIGTERM);
  xvfb_test::WaitTool(typist);
  PlatformDestroyWindow(guard);
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  EXPECT_EQ(result, kFileDialogChosen);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(U8(paths[0]), file);
}

}  // namespace
