// A task dialog on a real X server: once it has the focus, its window on
// the server is compared with the layer's render, then xdotool clicks the
// second command link and the dialog returns that link's id.
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "XFocus.h"
#include "Xvfb.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/Timer.h"
#include "platform/WindowInput.h"
#include "platform/X11Display.h"
#include "platform/controls/TaskDialog.h"

namespace {

constexpr uint64_t kWatchTimer = 77;

struct LRun {
  PlatformWindow dialog = 0;
  std::string scratch;
  std::vector<uint8_t> shown, rendered;
  int shownW = 0, shownH = 0;
  int32_t w = 0, h = 0;
  pid_t clicker = 0;
  int ticks = 0;
};
LRun* g_run = nullptr;

// Waits (on the dialog's own loop) for the focus and a few presented
// frames, captures both pictures, then starts the click.
void Watch(PlatformTarget, uint32_t, uint64_t, uint32_t) {
  LRun* run = g_run;
  if (!run) return;
  // A click that never arrives fails the test instead of hanging it.
  if (++run->ticks > 750) {
    PlatformEndDialog(run->dialog, IDCANCEL);
    return;
  }
  if (run->clicker) return;
  const uint64_t xid = PlatformX11WindowOf(run->dialog);
  if (!xid || PlatformX11PresentCount() == 0 || FocusedXWindow() != xid || run->ticks < 5) return;
  PlatformX11Sync();
  run->shown = xvfb_test::Xwd(xid, run->scratch + "/dialog.xwd", &run->shownW, &run->shownH);
  if (PlatformWindowSurfaceSize(run->dialog, &run->w, &run->h)) {
    run->rendered.resize(static_cast<size_t>(run->w) * run->h * 4);
    PlatformCaptureWindow(run->dialog, run->rendered.data(), run->w, run->h);
  }
  LRect r;
  PlatformGetWindowRect(PlatformGetDlgItem(run->dialog, 101), &r);
  run->clicker = xvfb_test::SpawnTool({"xdotool", "mousemove", std::to_string(r.left + r.Width() / 2),
                                       std::to_string(r.top + r.Height() / 2), "click", "1"});
}

int64_t Created(PlatformWindow dialog, uint32_t code, uint64_t, int64_t, int64_t) {
  if (code == TDN_CREATED && g_run) {
    g_run->dialog = dialog;
    PlatformSetActiveWindow(dialog);
    PlatformSetTimer(PlatformTargetOfWindow(dialog), kWatchTimer, 20, &Watch);
  }
  return 0;
}

TEST(X11TaskDialog, XdotoolClicksTheSecondLinkAndTheServerShowsTheRender) {
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  ScratchFolder folder;
  LRun run;
  run.scratch = folder.Native();
  g_run = &run;
  const LTaskDialogButton links[] = {{100, u"Keep both files\nThe new file gets a number."},
                                     {101, u"Replace the file\nThe old one goes to the trash."}};
  LTaskDialogConfig c;
  c.flags = TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  c.windowTitle = u"Roduvido";
  c.mainIcon = TD_WARNING_ICON;
  c.mainInstruction = u"A file of that name exists";
  c.buttons = links;
  c.buttonCount = 2;
  c.callback = &Created;
  int32_t button = 0;
  const int32_t result = PlatformTaskDialogIndirect(&c, &button, nullptr, nullptr);
  g_run = nullptr;
  if (run.clicker) xvfb_test::WaitTool(run.clicker);
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  ASSERT_EQ(result, kTaskDialogOk);
  EXPECT_EQ(button, 101);
  ASSERT_EQ(run.shownW, run.w);
  ASSERT_EQ(run.shownH, run.h);
  ASSERT_FALSE(run.rendered.empty());
  int64_t differing = 0;
  for (size_t i = 0; i < run.rendered.size() && i + 2 < run.shown.size(); i += 4)
    differing += run.shown[i] != run.rendered[i] || run.shown[i + 1] != run.rendered[i + 1] ||
                 run.shown[i + 2] != run.rendered[i + 2];
  EXPECT_EQ(differing, 0);
}

}  // namespace
