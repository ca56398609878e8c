/*
 * Builds the editor's main window, takes it down again and links it to its settings, handlers and
 * worker threads. The constructor makes the parts through the factory; OnCreate later attaches the
 * layout and host to the dialog, and OnFirstShow sets the title and places the docks. Actions
 * leave through Run, which packs a handler name and its arguments for the commands interface.
 * AdoptWorker and StopWorkers share one growing list of owned threads. The destructor ends the
 * exports, docks and workers before it frees the parts they may use.
 */
#include "mainwindow/MainWindow.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "app/GpuSupportLog.h"
#include "app/SystemSpecsLog.h"
#include "base/files/DataFolders.h"
#include "base/files/DirectoryTree.h"
#include "base/files/Paths.h"
#include "base/system/SettingsAccess.h"
#include "base/threads/Thread.h"
#include "mainwindow/SettingsAccessors.h"
#include "mainwindow/SystemQueries.h"
#include "platform/DesktopOpen.h"
#include "platform/FileManager.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "mainwindow/DockDialog.h"
#include "mainwindow/ExportNotices.h"
#include "platform/gdi/Gdi.h"
#include "project/SoundCacheFolder.h"
#include "ui/control/VolumeSlider.h"
#include "ui/window/DarkStatusBar.h"
#include "ui/window/MessageBoxes.h"
#include "ui/window/WindowBase.h"

namespace {

LMainWindow* g_mainWindow = nullptr;

// The questions of the window as message boxes with the caller's buttons.
int32_t AskWithMessageBox(const char16_t* text, const char16_t* title, const char16_t* const* buttons, int32_t count,
                          bool warning) {
  // The first button gets id 6 and the others 7, and the return line turns these back into 0 and
  // 1. Any other id gives -1, so a caller that tests for 0 takes it as not agreed.
  LTaskDialogButton list[4];
  const int32_t n = count < 4 ? count : 4;
  for (int32_t i = 0; i < n; ++i) list[i] = {i == 0 ? 6 : 7, buttons[i]};
  LMainWindow* window = GetMainWindow();
  const int32_t id = ShowMessageBox(window ? window->MainHwnd() : 0, text, title, list, n,
                                    warning ? TD_WARNING_ICON : TD_INFORMATION_ICON, 0, 0);
  return id == 6 ? 0 : id == 7 ? 1 : -1;
}

// The window's layout: the status bar and the docked panels.
class LMainLayout final : public LAppLayout {
 public:
  explicit LMainLayout(LMainWindow* window) : window_(window) {}
  void Resize(int32_t, int32_t) override { window_->Relayout(); }

 private:
  LMainWindow* window_;
};

// The sound analysis folders: the user data folder's "soundcache" and the
// cache folder's own, which the audio analysis cache takes over.
void PrepareSoundCacheFolders() {
  char16_t data[260];
  char16_t folder[260];
  if (GetUserDataFolder(data) && CombinePath(folder, data, u"soundcache")) CreateDirectoryTree(folder);
  SetUpSoundCacheFolder(folder);
}

// n counts the terminator and must be at least 1: with n = 4, "abcdef" becomes "abc". A null text
// gives an empty string.
void CopyText(char16_t* out, int32_t n, const char16_t* text) {
  int32_t i = 0;
  for (; text && text[i] && i < n - 1; ++i) out[i] = text[i];
  out[i] = 0;
}

// Refuses the entry once 19 are held, leaving list and count untouched. Longer text is cut to 63
// characters for the label and 259 for the target. The menus' id ranges start 20 apart, so 19
// entries fit in each.
bool AddEntry(LMainWindow::LRunTimeEntry* list, int32_t* count, const char16_t* label, const char16_t* target) {
  if (*count >= kRunTimeListSize) return false;
  CopyText(list[*count].label, 64, label);
  CopyText(list[*count].target, 260, target);
  ++*count;
  return true;
}

}  // namespace

LMainWindow* GetMainWindow() { return g_mainWindow; }

LMainWindow::LMainWindow(LMainWindowCommands* commands, LMainWindowParts* parts, LMainToolbarItems* toolbar)
    : commands_(commands), factory_(parts), toolbar_(toolbar) {
  openWithDesktop = PlatformOpenWithDesktop;
  showInFileManager = PlatformShowInFileManager;
  askUser = AskWithMessageBox;
  Construct();
}

void LMainWindow::Construct() {
  // The X server sends wheel messages to the window under the mouse, as the
  // wheel routing of newer systems does, so no message hook is needed.
  PrepareSoundCacheFolders();
  // A factory may return null for a part; the slot then stays null, which Part() passes on and the
  // destructor's delete accepts.
  parts_[kPartFirstProject] = factory_->Create(kPartFirstProject);
  // Queues and caches first: the docks and panels use them.
  static const LMainPartKind kOrder[] = {
      kPartBackgroundQueue, kPartThumbCache,    kPartMediaBinDock, kPartClipPreviewDock,
      kPartSequencePreviewDock, kPartSequenceWindowDock, kPartElementPanel, kPartExportJobQueue,
      kPartExportSupport,   kPartSplitter1,     kPartSplitter2,    kPartSplitter3,
      kPartGuide,           kPartTabStrip};
  for (LMainPartKind kind : kOrder) parts_[kind] = factory_->Create(kind);
  welcomeSuppressed = !ReadSettingBool(u"Settings", u"ShowWelcomeDialog", true);
  playerVolume = 127;
  lastExportedFile[0] = 0;
  // Set only after the parts are made, so GetMainWindow() does not hand out this window while its
  // factory is still at work.
  g_mainWindow = this;
  narrowLayout = ReadSettingBool(u"Settings", u"MainWindowNarrowLayout", false);
}

LMainWindow::~LMainWindow() {
  // Clears the global only if it still names this window, so the pointer to another one is not
  // lost.
  if (g_mainWindow == this) g_mainWindow = nullptr;
  if (layout) {
    delete layout;
    layout = nullptr;
  }
  // The exports first (their worker stops), then the docks and the bar.
  delete exports_;
  // OnExportNotice and UpdateExportStatus return at once on a null exports_, so a notice during
  // the rest of the teardown changes nothing.
  exports_ = nullptr;
  for (int32_t kind : {3, 2, 1, 0}) {
    delete docks_[kind];
    docks_[kind] = nullptr;
  }
  delete dockCallback_;
  delete volume_;
  delete statusBar_;
  delete events_;
  if (exportQueueIcon_) PlatformDeleteObject(exportQueueIcon_);
  // Workers first, while what they use still exists; a worker that does not
  // stop in time is left running rather than freed under it.
  StopWorkers(kWorkerStopMs);
  // Frees only the array of pointers. A thread that outlasted the wait keeps its own object.
  std::free(workers_);
  auto drop = [this](LMainPartKind kind) {
    delete parts_[kind];
    parts_[kind] = nullptr;
  };
  // The exact reverse of the order in Construct, so a part goes before the ones made ahead of it,
  // with the queue, the cache and the first project last.
  drop(kPartTabStrip);
  drop(kPartGuide);
  drop(kPartSplitter3);
  drop(kPartSplitter2);
  drop(kPartSplitter1);
  drop(kPartExportSupport);
  drop(kPartExportJobQueue);
  drop(kPartElementPanel);
  drop(kPartSequenceWindowDock);
  drop(kPartSequencePreviewDock);
  drop(kPartClipPreviewDock);
  drop(kPartMediaBinDock);
  drop(kPartThumbCache);
  drop(kPartBackgroundQueue);
  drop(kPartFirstProject);
}

void LMainWindow::OnCreate() {
  PlatformWindow hwnd = MainHwnd();
  // The framework's window object of the main dialog hosts the parts.
  auto* host = hwnd ? reinterpret_cast<LWindowBase*>(PlatformGetWindowLong(hwnd, DWLP_USER)) : nullptr;
  // Without a host that names this same window, no layout or child parts are made, but the logging
  // below still runs.
  if (host && host->hwnd == hwnd) {
    if (!layout) layout = new (std::nothrow) LMainLayout(this);
    Create(host);
  }
  LogSystemSpecsOnce();
  LogGpuSupport();
  if (ReadSettingBool(u"InfoBar", u"CheckUpdateDrivers", true)) CheckDisplayDriverAge(static_cast<int64_t>(time(nullptr)));
}

void LMainWindow::OnFirstShow() {
  LAppWindow::OnFirstShow();
  UpdateTitle();
  RestoreDocks();
  // Comes after RestoreDocks because undocking a panel changes the space left for the others.
  Relayout();
}

PlatformWindow LMainWindow::MainHwnd() const { return dialog ? PlatformWindowOfTarget(dialog) : 0; }

int64_t LMainWindow::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  // These three timers end here with 1 and do not reach the base class; other timer ids go on to
  // it.
  if (message == WM_TIMER && (wparam == kTimerAutoSave || wparam == kTimerFrequentUse || wparam == kTimerHousekeeping)) {
    Run("OnMainTimer", {static_cast<int64_t>(wparam)});
    return 1;
  }
  // The docks are shut down before the base class handles the destruction of the window.
  if (message == WM_DESTROY) ShutDownDocks();
  int64_t result = LAppWindow::DialogProc(message, wparam, lparam);
  // Recorded after the base class has handled the message. The low word is the id: wparam
  // 0x00010A36 is recorded as 0x0A36, which is 2614.
  if (message == WM_COMMAND) ring_.Record(static_cast<uint16_t>(wparam & 0xFFFF));
  return result;
}

void LMainWindow::DispatchCommand(uint16_t id, uint16_t notification) {
  (void)notification;  // the dispatcher reads only the id
  OnCommand(id);
}

void LMainWindow::OpenCommandLineFiles(const char16_t* const* arguments, int32_t count) {
  commands_->OpenCommandLineFiles(arguments, count);
}

void LMainWindow::SetPlayerVolume(int32_t volume) {
  // The clamped value is the one kept, stored and sent on: 200 becomes 127 and -300 becomes -127.
  playerVolume = std::clamp(volume, -127, 127);
  WriteSettingInt(u"Player", u"Volume", playerVolume);
  Run("SetPreviewVolumes", {playerVolume});
}

bool LMainWindow::AddHelpPage(const char16_t* label, const char16_t* page) {
  return AddEntry(helpPages_, &helpPageCount_, label, page);
}
bool LMainWindow::AddExternalTool(const char16_t* label, const char16_t* path) {
  return AddEntry(externalTools_, &externalToolCount_, label, path);
}
bool LMainWindow::AddTutorialItem(const char16_t* label, const char16_t* address) {
  return AddEntry(tutorialItems_, &tutorialItemCount_, label, address);
}

// The caller chooses the id, and duplicates are not looked for. After ClearDeviceItems the slots
// are simply overwritten from the first.
bool LMainWindow::AddDeviceItem(uint16_t id, const char16_t* path) {
  if (deviceItemCount_ >= kRunTimeListSize) return false;
  deviceItems_[deviceItemCount_].id = id;
  CopyText(deviceItems_[deviceItemCount_].path, 260, path);
  ++deviceItemCount_;
  return true;
}

// Ownership passes to the window with this call, and a null worker is ignored. The caller must not
// use the pointer after a failed growth, since the worker may have been deleted.
void LMainWindow::AdoptWorker(LThread* worker) {
  if (!worker) return;
  if (workerCount_ == workerCapacity_) {
    int32_t grown = workerCapacity_ ? workerCapacity_ * 2 : 8;
    // The result goes into a local first: when realloc fails, the old block and the workers in it
    // remain valid. Capacity grows 8, 16, 32.
    auto* list = static_cast<LThread**>(std::realloc(workers_, sizeof(LThread*) * grown));
    if (!list) {
      // No room to keep it: stop it now rather than lose track of it.
      worker->StopAndWait(kWorkerStopMs);
      if (worker->WaitForExit(0)) delete worker;
      return;
    }
    workers_ = list;
    workerCapacity_ = grown;
  }
  workers_[workerCount_++] = worker;
}

// Can be called repeatedly, as survivors stay listed for the next call. With 5000 ms, a first
// worker that never stops uses 100 waits of 50 ms; those after it are then only polled with a wait
// of 0.
int32_t LMainWindow::StopWorkers(uint32_t ms) {
  // Signal all first so they wind down together, then wait within one budget.
  for (int32_t i = 0; i < workerCount_; ++i) workers_[i]->StopAndWait(0);
  int32_t left = 0;
  uint32_t budget = ms;
  for (int32_t i = 0; i < workerCount_; ++i) {
    LThread* worker = workers_[i];
    uint32_t step = std::min<uint32_t>(budget, 50);
    bool ended = worker->WaitForExit(step);
    while (!ended && budget > step) {
      budget -= step;
      ended = worker->WaitForExit(std::min<uint32_t>(budget, 50));
    }
    if (ended) {
      delete worker;
    } else {
      // left never exceeds i, so packing the survivors to the front overwrites no entry still to
      // be visited. If only the second of three workers is still running, it moves to slot 0 and
      // the result is 1.
      workers_[left++] = worker;  // still running: kept, never freed under it
      budget = 0;
    }
  }
  workerCount_ = left;
  return left;
}

// Arguments past the sixth are dropped. The call lives on this stack frame and text is not copied
// here, so both are sure to be valid only until Run returns. The handler's answer is ignored.
void LMainWindow::Run(const char* handler, std::initializer_list<int64_t> args, const char* text) {
  LHandlerCall call;
  call.handler = handler;
  for (int64_t a : args) {
    if (call.argCount < LHandlerCall::kMaxArgs) call.args[call.argCount++] = a;
  }
  call.text = text;
  commands_->Run(call);
}

// A control of 0 means none: the handler then sees argCount 0 rather than an argument of 0.
void LMainWindow::Hint(const char* handler, const char* text, int64_t control) {
  if (control) {
    Run(handler, {control}, text);
  } else {
    Run(handler, {}, text);
  }
}

void LMainWindow::UpdateTitle(const char16_t* path, bool modified) {
  // The overload without arguments passes titlePath_ itself, which needs no copy. A null path
  // leaves the stored one empty.
  if (path != titlePath_) CopyText(titlePath_, 260, path);
  titleModified_ = modified;
  FormatMainWindowTitle(path, modified, title);
  // With no dialog window the text is still kept in title, and OnFirstShow applies it again from
  // the stored path and state.
  if (PlatformWindow hwnd = MainHwnd()) PlatformSetWindowText(hwnd, title);
}
