// LMainWindow::Create: the empty main dialog becomes the editor's window.
// Creation runs to the end whatever fails: an object that cannot be made is
// left out and the other steps go on. The menu table, the toolbar's tabs and
// the key map are filled by their own subsystems; here they are empty.
#include <algorithm>
#include <cstdio>
#include <new>

#include "app/AppWindowHost.h"
#include "app/Settings.h"
#include "base/files/FileFacts.h"
#include "base/system/SettingsAccess.h"
#include "effects/EffectTypes.h"
#include "mainwindow/ClipPlacement.h"
#include "mainwindow/CreationEventCodes.h"
#include "mainwindow/DockDialog.h"
#include "mainwindow/ExportNotices.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StandInPanel.h"
#include "mainwindow/WindowServices.h"
#include "platform/Dialog.h"
#include "platform/Monitors.h"
#include "platform/Timer.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StatusBar.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PngBitmap.h"
#include "ui/control/VolumeSlider.h"
#include "ui/window/CaptionToolbar.h"
#include "ui/window/DarkStatusBar.h"
#include "ui/window/StatusBarAttach.h"
#include "ui/window/WindowHooks.h"

// Routes the registered private notices to the event sink.
class LMainEventClient final : public LWindowMessageClient {
 public:
  explicit LMainEventClient(LMainWindow* window) : window_(window) {}
  void OnWindowMessage(uint32_t code, uint64_t wparam, int64_t lparam) override {
    window_->OnSequenceEvent(static_cast<int32_t>(code), static_cast<int64_t>(wparam), lparam);
  }

 private:
  LMainWindow* window_;
};

// The docks' callback until the layout switching lands: the docked
// instance shows while docked, the window arranges itself again, and help
// opens the dock's topic.
class LMainDockCallback final : public LDockCallback {
 public:
  explicit LMainDockCallback(LMainWindow* window) : window_(window) {}
  void OnDockStateChanged(LDockDialog* dock, bool undocked) override {
    if (dock->dockedPanel && dock->dockedPanel->PanelWindow())
      PlatformShowWindow(dock->dockedPanel->PanelWindow(), undocked ? SW_HIDE : SW_SHOW);
    window_->Relayout();
  }
  void OnDockHelp(LDockDialog* dock) override { OpenHelpTopic(DockInfo(dock->kind).help); }

 private:
  LMainWindow* window_;
};

namespace {

LDockPanels* g_dockPanels = nullptr;

}  // namespace

void SetDockPanelFactory(LDockPanels* panels) { g_dockPanels = panels; }
LDockPanels* DockPanelFactory() { return g_dockPanels; }

namespace {

constexpr int32_t kExportQueueIcon = 2825;
// The six status parts: widths in average characters, the last to the edge.
constexpr int32_t kStatusPartChars[] = {60, 20, 50, 4, 4};

// The work area of the monitor nearest to the window.
LRect NearestWorkArea(PlatformWindow window) {
  LMonitorInfo info;
  PlatformMonitor monitor =
      window ? PlatformMonitorFromWindow(window, MONITOR_DEFAULTTONEAREST) : PlatformPrimaryMonitor();
  if (PlatformGetMonitorInfo(monitor, &info)) return info.work;
  return LRect{0, 0, 1920, 1040};
}

// A character width: 4 horizontal dialog units of the window in pixels.
int32_t CharsToPixels(PlatformWindow window, int32_t chars) {
  LRect r{0, 0, chars * 4, 0};
  if (window && PlatformMapDialogRect(window, &r)) return r.right;
  return chars * 6;
}

}  // namespace

void LMainWindow::Create(LWindowBase* host) {
  host_ = host;
  PlatformWindow hwnd = host ? host->hwnd : 0;

  // The export-queue icon of the status bar.
  if (PlatformGdiObject bitmap = PlatformLoadBitmapResource(kExportQueueIcon)) {
    if (exportQueueIcon_) PlatformDeleteObject(exportQueueIcon_);
    exportQueueIcon_ = PlatformCreateIconFromBitmap(bitmap);
    PlatformDeleteObject(bitmap);
  }

  // First run: 80 percent of the nearest monitor's work area, centred on it.
  InitDefaultWindowPlacement(u"MainWindow", NearestWorkArea(hwnd));

  CheckRecentFiles();
  WriteSettingString(u"Analyzers", u"EnableGainLevelAnalyzer", u"0");

  CreateStatusBar();

  events_ = new (std::nothrow) LMainEventClient(this);
  for (const LEventCodeRange& range : kCreationEventCodes) {
    for (int32_t code = range.first; code <= range.last; ++code) AddEventCode(code);
  }

  CreateDocks();

  WriteSettingBool(u"MainWindow", u"ColumnDate", ReadSettingBool(u"MainWindow", u"ColumnDate", true));
  WriteSettingBool(u"MainWindow", u"ColumnNotes", ReadSettingBool(u"MainWindow", u"ColumnNotes", false));
  WriteSettingString(u"Conversions", u"UseLibavcodec", u"1");

  if (volume_) volume_->SetLevel(std::clamp(ReadSettingInt(u"Player", u"Volume", 0), -127, 127));

  StartTimers();

  UpdateTitle();
  exports_ = new (std::nothrow) LMainExports(this);
  if (exports_) exports_->queue.SetNoticeWindow(exports_->notices.Window());
  Run("RefreshAll");
  AddEventCode(kAnalysisEventCode);
  Relayout();
}

void LMainWindow::AddEventCode(int32_t code) {
  if (!events_ || !host_) return;
  if (AddWindowMessageHook(events_, host_, static_cast<uint32_t>(code))) ++registeredEventCount;
}

void LMainWindow::CheckRecentFiles() {
  bool someExists = false;
  for (int32_t i = 0; i < 10; ++i) {
    char16_t name[16] = u"File";
    name[4] = static_cast<char16_t>(u'0' + i);
    char16_t path[260] = {};
    if (!ReadSettingString(u"RecentFileList", name, u"", path) || !path[0]) continue;
    if (FileExists(path)) {
      someExists = true;
    } else {
      WriteSettingString(u"RecentFileList", name, u"");  // the file is gone
    }
  }
  // With a recent project the split Open button (1062) shows its list.
  if (toolbar_) {
    toolbar_->SetItemHidden(1001, someExists);
    toolbar_->SetItemHidden(1062, !someExists);
  }
}

void LMainWindow::CreateStatusBar() {
  if (!host_) return;
  statusBar_ = new (std::nothrow) LStatusBar;
  if (!statusBar_) return;
  if (!AttachStatusBar(statusBar_, host_)) return;
  statusBar_->owner = host_->hwnd;
  int32_t edges[6];
  int32_t right = 0;
  for (int32_t i = 0; i < 5; ++i) {
    right += CharsToPixels(host_->hwnd, kStatusPartChars[i]);
    edges[i] = right;
  }
  edges[5] = -1;
  statusBar_->SetParts(edges);
  statusBar_->CreateProgressBar();
  AddStatusBarClickCommand(statusBar_, host_);
  statusBar_->SetExportQueueTip();
  if (exportQueueIcon_) statusBar_->SetExportQueueIcon(exportQueueIcon_);
  volume_ = new (std::nothrow) LVolumeSlider;
  CreateVolumeHost(statusBar_, volume_);
  CreateSoundButton(statusBar_, host_->hwnd);
  CreateSoundButtonTip(statusBar_);
  if (volume_) {
    volume_->Attach(statusBar_->window);
    volume_->CreateTooltip();
  }
  ShowVersionText();
  LRect client;
  PlatformGetClientRect(host_->hwnd, &client);
  int32_t bottom = client.bottom;
  statusBar_->Layout(client.Width(), &bottom);
  statusBar_->ShowProgress(true);  // until an export runs
}

void LMainWindow::ShowVersionText() {
  if (statusBar_) statusBar_->SetPartText(u"Roduvido v 18.65 QVX Software", 0);
}

void LMainWindow::CreateDocks() {
  static LStandInPanels standIns;
  LDockPanels* panels = dockPanels ? dockPanels : DockPanelFactory() ? DockPanelFactory() : &standIns;
  dockCallback_ = new (std::nothrow) LMainDockCallback(this);
  // The order of creation: sequence window, media bin, clip preview,
  // sequence preview; the docked instance first, then the floating one.
  static const LDockKind kOrder[] = {kDockSequenceWindow, kDockMediaBin, kDockClipPreview, kDockSequencePreview};
  for (LDockKind kind : kOrder) {
    if (!docks_[kind]) docks_[kind] = NewDock(kind);
    if (!docks_[kind]) continue;
    LDockPanel* docked = panels->CreatePanel(kind);
    LDockPanel* floating = panels->CreatePanel(kind);
    docks_[kind]->Init(host_ ? host_->hwnd : 0, floating, docked);
    docks_[kind]->SetCallback(dockCallback_);
  }
}

void LMainWindow::StartTimers() {
  if (!dialog) return;
  PlatformSetTimer(dialog, kTimerAutoSave, 120000, nullptr);
  PlatformSetTimer(dialog, kTimerFrequentUse, 900000, nullptr);
  PlatformSetTimer(dialog, kTimerHousekeeping, 1200000, nullptr);
}

void LMainWindow::RestoreDocks() {
  for (int32_t kind : {kDockMediaBin, kDockClipPreview, kDockSequencePreview, kDockSequenceWindow}) {
    if (docks_[kind]) docks_[kind]->RestoreState();
  }
}

void LMainWindow::ShutDownDocks() {
  for (int32_t kind : {kDockSequencePreview, kDockClipPreview, kDockMediaBin, kDockSequenceWindow}) {
    if (docks_[kind]) docks_[kind]->ShutDown();
  }
}

// The docks in a grid under the caption: the media bin and the two
// previews side by side over the sequence window, the status bar along
// the bottom.
void LMainWindow::Relayout() {
  if (!host_ || !host_->hwnd || PlatformIsIconic(host_->hwnd)) return;
  LRect client;
  PlatformGetClientRect(host_->hwnd, &client);
  int32_t bottom = client.bottom;
  if (statusBar_) statusBar_->Layout(client.Width(), &bottom);
  const int32_t top = GetCaptionToolbarHeight(host_->hwnd) + GetAppWindowHost()->InfoBarHeight(this);
  const int32_t w = client.Width();
  const int32_t h = std::max(bottom - top, 0);
  const int32_t upper = h * 11 / 20;
  const int32_t gap = 4;
  auto place = [this](int32_t kind, int32_t x, int32_t y, int32_t cw, int32_t ch) {
    LDockDialog* dock = docks_[kind];
    if (!dock || !dock->dockedPanel || !dock->dockedPanel->PanelWindow()) return;
    PlatformMoveWindow(dock->dockedPanel->PanelWindow(), x, y, std::max(cw, 0), std::max(ch, 0), true);
  };
  const int32_t bin = w * 2 / 5;
  const int32_t preview = (w - bin) / 2;
  place(kDockMediaBin, 0, top, bin - gap, upper - gap);
  place(kDockClipPreview, bin, top, preview - gap, upper - gap);
  place(kDockSequencePreview, bin + preview, top, w - bin - preview, upper - gap);
  place(kDockSequenceWindow, 0, top + upper, w, h - upper);
}

bool LMainWindow::AddClipsToSequence(int32_t kind, int32_t trackIndex, int64_t position,
                                     const std::vector<int64_t>* clips, bool recordUndo, int32_t engineFlag,
                                     bool ignorePartners) {
  LClipPlacementHost* placement = ClipPlacementHost();
  if (!placement) {
    std::fprintf(stderr, "roduvido: placing clips on the sequence is not available in this build\n");
    return false;
  }
  return ::AddClipsToSequence(placement, kind, trackIndex, position, clips, recordUndo, engineFlag, ignorePartners);
}

void LMainWindow::ApplyPictureInPicture() {
  EnsurePictureInPicturePresets();
  Run("AddVideoEffect", {kEffectTypeScale});
  Run("ApplyEffectPreset", {kEffectTypeScale}, "Picture in Picture: Bottom-Left");
  WriteSettingString(u"Settings", u"LastVideoEffectType", u"35");
  OnSequenceEvent(4501, Commands()->Query("GetTargetClip", 0, 0), 0);
  Run("RefreshEffectMenus");
}
