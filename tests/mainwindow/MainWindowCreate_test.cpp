/*
 * Builds a main window over recording doubles on an offscreen display and checks what creation and
 * the docks leave behind. CreatedWindow makes a host dialog from a table, and Create then reads
 * the settings store, so a test that needs stored values passes false, writes them and calls
 * Create itself. Messages sent to the host reach the window through LHostDialog. Results are read
 * back from the settings, from the native controls or from the calls the doubles logged. The timer
 * test runs on virtual time, so twenty minutes pass without real waiting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MainWindowDoubles.h"
#include "PumpUntil.h"
#include "ScratchFolder.h"
#include "app/Settings.h"
#include "base/system/SettingsAccess.h"
#include "mainwindow/CreationEventCodes.h"
#include "mainwindow/DockDialog.h"
#include "mainwindow/StandInPanel.h"
#include "mainwindow/WindowServices.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/Timer.h"
#include "platform/WindowConstants.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/Trackbar.h"
#include "ui/control/VolumeSlider.h"
#include "ui/window/DarkStatusBar.h"
#include "ui/window/WindowHooks.h"

namespace {

// The main dialog as the desktop host makes it: messages go to the
// application window first.
class LHostDialog final : public LWindow {
 public:
  // A nonzero result from the application window ends the message there, cut to 32 bits; zero
  // passes it on to the base dialog. WM_INITDIALOG goes straight to the base although app is
  // already set by then, because the application side starts later through an explicit Create.
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    if (app && message != WM_INITDIALOG) {
      if (int64_t r = app->DialogProc(message, wparam, lparam)) return static_cast<int32_t>(r);
    }
    return LWindow::DialogProc(message, wparam, lparam);
  }
  // Not owned. CreatedWindow sets it before the dialog exists and clears it before the window is
  // freed.
  LMainWindow* app = nullptr;
};

// Removes and dispatches messages until the queue is empty, including those posted by the handlers
// it runs. It never waits for new ones.
void DrainMessages() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// Runs the loop on virtual time: each wait jumps to the next due timer. A
// guard of rounds only ends a failing test.
template <typename Done>
bool RunVirtualUntil(Done done) {
  for (int rounds = 0; rounds < 20000 && !done(); ++rounds) {
    DrainMessages();
    // Tested again after the drain so that the clock does not jump once more after the condition
    // has come true.
    if (done()) break;
    PlatformMsgWaitForHandles(nullptr, 0, 60000);
  }
  return done();
}

const LDialogTable kMainTable = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 400, u"Main", 0, nullptr, 0};

class ToolbarWithHiding : public FakeToolbar {
 public:
  void SetItemHidden(uint16_t id, bool hidden) override { hiddenItems[id] = hidden; }
  // Holds the last state set for each id. Reading with [] gives false for an id that was never
  // set, so a false here does not prove that a call was made.
  std::map<uint16_t, bool> hiddenItems;
};

// A main window with a real host dialog. The doubles are members and the window holds pointers to
// them, so they must live as long as it does. With create set to false the dialog exists but
// Create has not run, which leaves room to store settings or move the window first.
struct CreatedWindow {
  explicit CreatedWindow(bool create = true) {
    PlatformRegisterStandardControls();
    window = std::make_unique<LMainWindow>(&commands, &parts, &toolbar);
    window->dockPanels = &panels;
    host.app = window.get();
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kMainTable);
    // The return value is not kept: the dialog procedure receives the host through the last
    // argument, and host.hwnd must be filled in by the time the call returns, since the next
    // statement reads it.
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&host));
    window->dialog = PlatformTargetOfWindow(host.hwnd);
    if (create) window->Create(&host);
  }
  // The order matters. Docks close while the host window still exists, and app stays set during
  // the destroy so that the closing messages still reach the main window. It is cleared before the
  // window is freed, and the final drain then handles leftover messages without it, which gives
  // the next case an empty queue.
  ~CreatedWindow() {
    // A test may have called this already, so a second call must be harmless.
    window->ShutDownDocks();
    if (host.hwnd) PlatformDestroyWindow(host.hwnd);
    host.app = nullptr;
    window.reset();
    DrainMessages();
  }
  ScopedKeyStore store;
  RecordingCommands commands;
  RecordingParts parts;
  ToolbarWithHiding toolbar;
  LStandInPanels panels;
  LHostDialog host;
  std::unique_ptr<LMainWindow> window;
};

// Counts exact matches of the whole logged text, arguments included, so "OnMainTimer(2510)" does
// not match another timer's line.
int64_t Calls(const RecordingCommands& c, const std::string& call) {
  return std::count(c.calls.begin(), c.calls.end(), call);
}

TEST(MainWindowCreate, FirstRunWritesTheDefaultPlacementOnItsOwnMonitorOnce) {
  struct Case {
    LRect work;
    int32_t x, y;
  };
  // The default is 80 percent of the work area, centred: 1920 * 0.8 = 1536 wide and 1040 * 0.8 =
  // 832 high, with margins of 192 and 104. On the second monitor the left edge is added, 1920 +
  // 192 = 2112.
  const Case cases[] = {{{0, 0, 1920, 1040}, 192, 104}, {{1920, 0, 3840, 1040}, 2112, 104}};
  for (const Case& c : cases) {
    LMonitorInfo monitor{c.work, c.work, true};
    PlatformSetOffscreenMonitors(&monitor, 1);
    CreatedWindow w(false);
    // Puts the host inside the case's monitor before Create, which takes the placement from there.
    PlatformMoveWindow(w.host.hwnd, c.work.left + 10, 10, 300, 200, false);
    w.window->Create(&w.host);
    EXPECT_EQ(ReadSettingInt(u"MainWindow", u"Width", 0), 1536);
    EXPECT_EQ(ReadSettingInt(u"MainWindow", u"Height", 0), 832);
    EXPECT_EQ(ReadSettingInt(u"MainWindow", u"X", 0), c.x);
    EXPECT_EQ(ReadSettingInt(u"MainWindow", u"Y", 0), c.y);
    // 1000 differs from the default of 1536, so an overwrite would show.
    WriteSettingInt(u"MainWindow", u"Width", 1000);
    EXPECT_FALSE(InitDefaultWindowPlacement(u"MainWindow", c.work));  // a second run changes nothing
    EXPECT_EQ(ReadSettingInt(u"MainWindow", u"Width", 0), 1000);
  }
  // Later tests must not run on the last case's monitor, whose left edge is at 1920.
  PlatformSetOffscreenMonitors(nullptr, 0);
}

TEST(MainWindowCreate, RecentProjectsChooseTheOpenButton) {
  ScratchFolder folder;
  WriteBytes(folder.Native("a.kqj"), "x");
  const std::u16string existing = folder.Path("a.kqj");
  const std::u16string gone = folder.Path("gone.kqj");
  for (bool withExisting : {false, true}) {
    CreatedWindow w(false);
    WriteSettingString(u"RecentFileList", u"File0", gone.c_str());
    if (withExisting) WriteSettingString(u"RecentFileList", u"File3", existing.c_str());
    w.window->Create(&w.host);
    char16_t value[260] = {};
    // The fallback "?" differs from the expected text, so an entry that was removed instead of
    // rewritten would fail here.
    ReadSettingString(u"RecentFileList", u"File0", u"?", value);
    EXPECT_EQ(U8(value), "");
    // Exactly one of the two buttons is hidden: 1001 when some recent project still exists, even
    // in a later slot such as File3, and 1062 when none does.
    EXPECT_EQ(w.toolbar.hiddenItems[1001], withExisting);
    EXPECT_EQ(w.toolbar.hiddenItems[1062], !withExisting);
  }
}

TEST(MainWindowCreate, StatusBarPartsProgressAndVolume) {
  CreatedWindow w;
  LStatusBar* bar = w.window->StatusBar();
  ASSERT_TRUE(bar && bar->window);
  int32_t edges[6] = {};
  ASSERT_EQ(PlatformSendMessage(bar->window, SB_GETPARTS, 6, reinterpret_cast<int64_t>(edges)), 6);
  // These are right edges, not widths: the parts are 360, 120, 300, 24 and 24 wide, and -1 lets
  // the last one run to the end of the bar.
  EXPECT_EQ(std::vector<int32_t>(edges, edges + 6), (std::vector<int32_t>{360, 480, 780, 804, 828, -1}));
  EXPECT_FALSE(PlatformIsWindowVisible(bar->progress));  // until an export runs
  struct Case {
    double fraction;
    int64_t position;
    bool shown;
  };
  // The position is cut, not rounded: 0.995 * 100 = 99.5 becomes 99. The bar is already hidden at
  // that point, before the fraction reaches 1.
  for (const Case& c : {Case{0.5, 50, true}, Case{0.995, 99, false}}) {
    // Hidden first, so that a visible bar in the 0.5 case can only come from SetProgress.
    bar->ShowProgress(false);
    bar->SetProgress(c.fraction);
    EXPECT_EQ(PlatformSendMessage(bar->progress, PBM_GETPOS, 0, 0), c.position);
    EXPECT_EQ(PlatformIsWindowVisible(bar->progress), c.shown) << c.fraction;
  }
  EXPECT_EQ(VolumeControlTop(20), 2);
  // The part texts: a long text keeps 259 characters.
  const std::u16string longText(300, u'a');
  ASSERT_TRUE(bar->SetPartText(longText.c_str(), 1));
  // No buffer is passed; the result itself is taken as a pointer to the text.
  auto* shown = reinterpret_cast<const char16_t*>(PlatformSendMessage(bar->window, SB_GETTEXTW, 1, 0));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(std::u16string(shown).size(), 259u);
}

TEST(MainWindowCreate, StoredVolumeIsClampedBeforeTheSliderTakesIt) {
  struct Case {
    int32_t stored;
    int64_t position;
  };
  // 300 and -300 land on the two ends of the trackbar, 100 and 0. The value -10 pins the scale
  // between them: a straight line from -127 to 127 would give 117 / 254, about 46, and not 79.
  for (const Case& c : {Case{300, 100}, Case{-300, 0}, Case{-10, 79}}) {
    CreatedWindow w(false);
    WriteSettingInt(u"Player", u"Volume", c.stored);
    w.window->Create(&w.host);
    LVolumeSlider* slider = w.window->VolumeSlider();
    ASSERT_TRUE(slider && slider->trackbar);
    EXPECT_EQ(PlatformSendMessage(slider->trackbar, TBM_GETPOS, 0, 0), c.position) << c.stored;
  }
}

TEST(MainWindowCreate, EveryRegisteredCodeReachesTheEventSink) {
  CreatedWindow w;
  // The one beyond the table's count is kAnalysisEventCode, which is added to the list by hand
  // below.
  EXPECT_EQ(w.window->registeredEventCount, kCreationEventCodeCount + 1);
  std::vector<int32_t> codes;
  for (const LEventCodeRange& r : kCreationEventCodes) {
    // Both ends of a range belong to it.
    for (int32_t c = r.first; c <= r.last; ++c) codes.push_back(c);
  }
  codes.push_back(kAnalysisEventCode);
  for (int32_t code : codes) {
    // The count is compared as well as the code, because a stale lastEventCode could match by
    // chance while a count that did not move cannot.
    const int32_t before = w.window->eventCount;
    PlatformSendMessage(w.host.hwnd, kPrivateNotifyBase + static_cast<uint32_t>(code), 0, 0);
    ASSERT_EQ(w.window->eventCount, before + 1) << code;
    ASSERT_EQ(w.window->lastEventCode, code);
  }
}

TEST(MainWindowCreate, TimersFireAtTheirPeriodsOfVirtualTime) {
  // Virtual time has to run before the window sets its timers, and the inner block frees the
  // window before virtual time stops.
  PlatformStartVirtualTime(1000);
  {
    CreatedWindow w;
    const uint64_t start = PlatformVirtualNow();
    auto seen = [&](const std::string& call) { return Calls(w.commands, call) > 0; };
    ASSERT_TRUE(RunVirtualUntil([&] { return seen("OnMainTimer(2519)"); }));
    // The first firings come in period order; the heartbeat of the base is
    // not among them.
    std::vector<std::string> timers;
    for (const std::string& c : w.commands.calls) {
      // rfind with position 0 is a test for the prefix.
      if (c.rfind("OnMainTimer", 0) == 0) timers.push_back(c);
    }
    ASSERT_GE(timers.size(), 3u);
    EXPECT_EQ(timers.front(), "OnMainTimer(2510)");
    EXPECT_EQ(std::count(timers.begin(), timers.end(), "OnMainTimer(2511)"), 1);
    // The tenth firing falls due at 10 * 120000 = 1200000 ms, the bound checked below. The loop
    // empties the whole queue before it tests its condition, so firings due at the same moment are
    // all counted.
    EXPECT_EQ(std::count(timers.begin(), timers.end(), "OnMainTimer(2510)"), 10);  // 10 x 2 min before 20 min
    EXPECT_GE(PlatformVirtualNow() - start, 1200000u);
  }
  PlatformStopVirtualTime();
}

// ---- docks ----

class RecordingDockCallback : public LDockCallback {
 public:
  void OnDockStateChanged(LDockDialog*, bool undocked) override { changes.push_back(undocked); }
  // The callback receives only the dock, so the topic is looked up by its kind.
  void OnDockHelp(LDockDialog* dock) override { help.emplace_back(U8(DockInfo(dock->kind).help)); }
  std::vector<bool> changes;
  std::vector<std::string> help;
};

TEST(MainWindowDocks, StoredUndockedOpensTheFrameAndTheCloseBoxDocksBack) {
  CreatedWindow w(false);
  WriteSettingString(u"SuperSequenceWindowDockDialog", u"Docked", u"0");
  WriteSettingInt(u"SuperSequenceWindowDockDialog", u"X", 40);
  WriteSettingInt(u"SuperSequenceWindowDockDialog", u"Y", 50);
  WriteSettingInt(u"SuperSequenceWindowDockDialog", u"Width", 900);
  WriteSettingInt(u"SuperSequenceWindowDockDialog", u"Height", 500);
  w.window->Create(&w.host);
  // Create alone does not apply the stored dock states; this separate step does.
  w.window->RestoreDocks();
  LDockDialog* dock = w.window->Dock(kDockSequenceWindow);
  ASSERT_TRUE(dock && dock->frame && dock->frame->hwnd);
  EXPECT_FALSE(dock->IsDocked());
  EXPECT_EQ(dock->GetActiveInstance(), dock->floatingPanel);
  EXPECT_TRUE(PlatformIsWindowVisible(dock->frame->hwnd));
  EXPECT_FALSE(PlatformIsWindowVisible(dock->dockedPanel->PanelWindow()));
  LRect r;
  PlatformGetWindowRect(dock->frame->hwnd, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  // Nothing was stored for this dock, and docked is the state without a setting.
  EXPECT_TRUE(w.window->Dock(kDockMediaBin)->IsDocked());

  PlatformSendMessage(dock->frame->hwnd, WM_CLOSE, 0, 0);
  // Docking back may finish only after the close message has returned, so the queue is pumped
  // until it has happened.
  ASSERT_TRUE(PumpMessagesUntil([&] { return dock->IsDocked(); }));
  EXPECT_TRUE(PlatformIsWindow(dock->frame->hwnd));  // alive, hidden
  EXPECT_FALSE(PlatformIsWindowVisible(dock->frame->hwnd));
  EXPECT_TRUE(PlatformIsWindowVisible(dock->dockedPanel->PanelWindow()));
  char16_t value[8] = {};
  ReadSettingString(u"SuperSequenceWindowDockDialog", u"Docked", u"", value);
  EXPECT_EQ(U8(value), "1");
  dock->Undock();  // shows the same window again
  EXPECT_TRUE(PlatformIsWindowVisible(dock->frame->hwnd));
}

TEST(MainWindowDocks, AStoredWidthBelowTheMinimumIsRaisedAndWrittenBack) {
  CreatedWindow w(false);
  WriteSettingInt(u"ProjectWindowDockDialog", u"Width", 100);
  w.window->Create(&w.host);
  const LRect least = DockFrameSize(w.host.hwnd, 60, 20);
  EXPECT_EQ(least.right, 360);  // 240 dialog units
  w.window->Dock(kDockMediaBin)->Undock();
  // The stored 100 lies below the least width of 360, so by the time Undock returns the setting
  // itself holds 360.
  EXPECT_EQ(ReadSettingInt(u"ProjectWindowDockDialog", u"Width", 0), 360);
}

TEST(MainWindowDocks, PreviewFramesGoFullScreenOnTheirMonitorAndAskForTheirHelp) {
  CreatedWindow w;
  // The cast relies on the preview kinds being made as LPreviewDockDialog.
  auto* dock = static_cast<LPreviewDockDialog*>(w.window->Dock(kDockClipPreview));
  RecordingDockCallback callback;
  dock->SetCallback(&callback);
  // Maximising the frame is full screen over the whole monitor.
  dock->Undock();
  PlatformSendMessage(dock->frame->hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  LRect r;
  PlatformGetWindowRect(dock->frame->hwnd, &r);
  // This test sets no monitors, so the size is that of the display's default monitor. It holds
  // only if earlier tests have put their own monitors away.
  EXPECT_EQ(r.Width(), 1920);
  EXPECT_EQ(r.Height(), 1080);
  EXPECT_TRUE(dock->PreviewFrame()->fullScreen.fullScreen);
  auto* floating = dynamic_cast<LStandInPanel*>(dock->floatingPanel);
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(std::count(floating->calls.begin(), floating->calls.end(), "OnFullScreenEntered"), 1);
  // F1 asks for the panel's topic.
  PlatformSendMessage(dock->frame->hwnd, WM_HELP, 0, 0);
  EXPECT_EQ(callback.help, std::vector<std::string>{"clippreview"});
  // Quitting while full screen leaves the preview undocked for next time.
  w.window->ShutDownDocks();
  char16_t value[8] = {};
  ReadSettingString(u"ClipPreviewDockDialog", u"Docked", u"", value);
  EXPECT_EQ(U8(value), "0");
}

TEST(MainWindowDocks, LeavingFullScreenThroughEscapeDocksThePreview) {
  CreatedWindow w;
  auto* dock = static_cast<LPreviewDockDialog*>(w.window->Dock(kDockSequencePreview));
  // Entering full screen from the docked state also undocks the panel.
  dock->EnterFullScreen();
  EXPECT_FALSE(dock->IsDocked());
  // Dialog handling turns the Escape key into this command. Here the panel is docked by the time
  // the send returns, with no pumping.
  PlatformSendMessage(dock->frame->hwnd, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(dock->IsDocked());
  EXPECT_FALSE(dock->PreviewFrame()->fullScreen.fullScreen);
}

}  // namespace

namespace {

TEST(MainWindowDocks, ADoubleClickOnAStandInFloatsItAndDocksItBack) {
  CreatedWindow w;
  LDockDialog* dock = w.window->Dock(kDockMediaBin);
  PlatformWindow docked = dock->dockedPanel->PanelWindow();
  // The position packs y into the high word and x into the low word, so this is the point 10, 10
  // of the panel.
  PlatformSendMessage(docked, WM_LBUTTONDBLCLK, 0, (10 << 16) | 10);
  ASSERT_FALSE(dock->IsDocked());
  PlatformWindow floating = dock->floatingPanel->PanelWindow();
  ASSERT_NE(floating, 0u);
  EXPECT_EQ(PlatformGetParent(floating), dock->frame->hwnd);
  PlatformSendMessage(floating, WM_LBUTTONDBLCLK, 0, (10 << 16) | 10);
  EXPECT_TRUE(dock->IsDocked());
  EXPECT_FALSE(PlatformIsWindowVisible(dock->frame->hwnd));
}

}  // namespace

namespace {

// The floating panel paints its face over the frame's client area.
TEST(MainWindowDocks, TheFloatingPanelPaintsInItsFrame) {
  CreatedWindow w;
  LDockDialog* dock = w.window->Dock(kDockMediaBin);
  dock->Undock();
  DrainMessages();
  PlatformWindow frame = dock->frame->hwnd;
  DrainMessages();
  int32_t width = 0, height = 0;
  ASSERT_TRUE(PlatformWindowSurfaceSize(frame, &width, &height));
  // One 32-bit value per pixel, row after row, for the whole window with its border and caption.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  ASSERT_TRUE(PlatformCaptureWindow(frame, reinterpret_cast<uint8_t*>(pixels.data()), width, height));
  LRect client;
  PlatformGetClientRect(frame, &client);
  LPoint centre{client.Width() / 2, client.Height() / 2};
  PlatformClientToScreen(frame, &centre);
  LRect outer;
  PlatformGetWindowRect(frame, &outer);
  // The capture starts at the outer corner of the window, so the client centre goes to screen
  // coordinates first and the outer left and top are then subtracted. The sample lies 30 pixels
  // right of the centre, and the mask drops the top byte, leaving only the colour.
  const uint32_t at = pixels[static_cast<size_t>(centre.y - outer.top) * width + (centre.x - outer.left) + 30] & 0xFFFFFF;
  EXPECT_EQ(at, 0x3C3C3Cu);
}

}  // namespace
