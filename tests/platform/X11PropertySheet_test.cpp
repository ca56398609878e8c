// A property sheet on a real X server: once it has the focus, its window on
// the server is compared with the layer's render, then xdotool clicks the
// second tab; the sheet asks the first page to leave, shows the second, and
// ends with OK.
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
#include "platform/controls/PropertySheet.h"
#include "platform/controls/TabControl.h"

namespace {

constexpr uint64_t kWatchTimer = 78;

// Shared by the page procedure, the sheet callback and the timer while the modal sheet runs. A
// clicker of 0 means that the tab has not been clicked yet.
struct LSheetRun {
  PlatformWindow sheet = 0;
  std::string scratch;
  std::vector<uint8_t> shown, rendered;
  int shownW = 0, shownH = 0;
  int32_t w = 0, h = 0;
  pid_t clicker = 0;
  int ticks = 0;
  // In Win32 the codes are negative, with PSN_SETACTIVE at -200, so page 1 becoming active is
  // noted as 1000 + 200 = 1200.
  std::vector<int32_t> notices;  // page * 1000 - code
};
LSheetRun* g_sheetRun = nullptr;

int64_t PageProc(PlatformWindow page, uint32_t message, uint64_t, int64_t lparam) {
  if (message == WM_INITDIALOG) {
    // lparam points to the page's own record. Its param, the page number, is kept in the window so
    // that later notices can be told apart.
    PlatformSetWindowLong(page, DWLP_USER, reinterpret_cast<const LPropSheetPage*>(lparam)->param);
    return 1;
  }
  if (message == WM_NOTIFY && g_sheetRun) {
    const auto* n = reinterpret_cast<const LPsNotify*>(lparam);
    g_sheetRun->notices.push_back(static_cast<int32_t>(PlatformGetWindowLong(page, DWLP_USER)) * 1000 - n->header.code);
    // A dialog procedure returns only whether it handled the message; the answer itself goes here.
    // 0 lets the sheet leave the page or accept the apply.
    PlatformSetWindowLong(page, DWLP_MSGRESULT, 0);
    return 1;
  }
  return 0;
}

// Drives the test from inside the sheet's modal loop, one step per tick: wait for the focus,
// capture and click the tab, wait for the second page, press OK.
void WatchSheet(PlatformTarget, uint32_t, uint64_t, uint32_t) {
  LSheetRun* run = g_sheetRun;
  if (!run) return;
  // A click that never arrives fails the test instead of hanging it.
  if (++run->ticks > 750) {
    PlatformSendMessage(run->sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return;
  }
  if (run->clicker) {
    // The click has landed once the second page is current: OK ends it.
    if (PlatformSendMessage(run->sheet, PSM_GETCURRENTPAGEHWND, 0, 0) ==
        PlatformSendMessage(run->sheet, PSM_INDEXTOHWND, 1, 0))
      PlatformSendMessage(run->sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    return;
  }
  const uint64_t xid = PlatformX11WindowOf(run->sheet);
  // A tick that comes too early just returns, and the next one tries again; the first four never
  // capture.
  if (!xid || PlatformX11PresentCount() == 0 || FocusedXWindow() != xid || run->ticks < 5) return;
  PlatformX11Sync();
  // Both images are taken before the click and within one tick, so the sheet's loop cannot change
  // the page between them.
  run->shown = xvfb_test::Xwd(xid, run->scratch + "/sheet.xwd", &run->shownW, &run->shownH);
  if (PlatformWindowSurfaceSize(run->sheet, &run->w, &run->h)) {
    run->rendered.resize(static_cast<size_t>(run->w) * run->h * 4);
    PlatformCaptureWindow(run->sheet, run->rendered.data(), run->w, run->h);
  }
  auto tab = static_cast<PlatformWindow>(PlatformSendMessage(run->sheet, PSM_GETTABCONTROL, 0, 0));
  // The tab's rectangle is relative to the tab control, so its middle is converted to screen
  // coordinates for xdotool.
  LRect r;
  PlatformSendMessage(tab, TCM_GETITEMRECT, 1, reinterpret_cast<int64_t>(&r));
  LPoint p{r.left + r.Width() / 2, r.top + r.Height() / 2};
  PlatformClientToScreen(tab, &p);
  run->clicker = xvfb_test::SpawnTool({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
}

int32_t SheetCallback(PlatformWindow sheet, uint32_t message, int64_t) {
  if (message == PSCB_INITIALIZED && g_sheetRun) {
    g_sheetRun->sheet = sheet;
    // This is the first moment the sheet's window is known, and the call that creates it does not
    // return until it is closed.
    PlatformSetTimer(PlatformTargetOfWindow(sheet), kWatchTimer, 20, &WatchSheet);
  }
  return 0;
}

std::vector<uint8_t> PageTemplate(const char16_t* caption) {
  static const LDialogTableItem items[] = {
      {u"Static", -1, u"Frames per second:", WS_CHILD | WS_VISIBLE, 0, 7, 9, 80, 10},
      {u"Edit", 100, u"25", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 90, 7, 40, 14},
  };
  LDialogTable t;
  t.style = WS_CHILD;
  t.cx = 180;
  t.cy = 80;
  t.caption = caption;
  t.items = items;
  t.itemCount = 2;
  return PlatformCompileDialogTable(t);
}

TEST(X11PropertySheet, XdotoolClicksTheSecondTabAndTheServerShowsTheRender) {
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  ScratchFolder folder;
  LSheetRun run;
  run.scratch = folder.Native();
  g_sheetRun = &run;
  // The page records only point at these bytes, so the vectors must live until the sheet has
  // closed.
  const std::vector<uint8_t> display = PageTemplate(u"Display"), audio = PageTemplate(u"Audio");
  LPropSheetPage records[2];
  const std::vector<uint8_t>* templates[] = {&display, &audio};
  for (int32_t i = 0; i < 2; ++i) {
    records[i].flags = PSP_DLGINDIRECT;
    records[i].templateData = templates[i]->data();
    records[i].templateSize = templates[i]->size();
    records[i].proc = &PageProc;
    // The index comes back through PageProc as the page number in the notices.
    records[i].param = i;
  }
  LPropSheetHeader h;
  h.flags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK;
  h.caption = u"Roduvido Options";
  h.pageCount = 2;
  h.pageRecords = records;
  h.callback = &SheetCallback;
  const int64_t result = PlatformPropertySheet(h);
  // A late tick or notice now finds no run and does nothing.
  g_sheetRun = nullptr;
  if (run.clicker) xvfb_test::WaitTool(run.clicker);
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  EXPECT_EQ(result, 1);
  // 0: set; the click: 0 kill, 1 set; OK: 1 kill, 0 apply, 1 apply.
  EXPECT_EQ(run.notices, (std::vector<int32_t>{-PSN_SETACTIVE, -PSN_KILLACTIVE, 1000 - PSN_SETACTIVE,
                                               1000 - PSN_KILLACTIVE, -PSN_APPLY, 1000 - PSN_APPLY}));
  ASSERT_EQ(run.shownW, run.w);
  ASSERT_EQ(run.shownH, run.h);
  ASSERT_FALSE(run.rendered.empty());
  int64_t differing = 0;
  // The second bound keeps the loop inside the capture should it hold fewer bytes than the render.
  for (size_t i = 0; i < run.rendered.size() && i + 2 < run.shown.size(); i += 4)
    differing += run.shown[i] != run.rendered[i] || run.shown[i + 1] != run.rendered[i + 1] ||
                 run.shown[i + 2] != run.rendered[i + 2];
  EXPECT_EQ(differing, 0);
}

}  // namespace
