// LMainWindow: the editor's main window, the one object that lives for the
// whole run. It builds on the application window, owns the docks, panels
// and queues (made through LMainWindowParts), routes every numbered command
// to one handler (CommandDispatch.cpp), keeps the last 64 commands and the
// usage counts, and answers the panels' events (SequenceEventSink.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "app/AppWindow.h"
#include "platform/Window.h"
#include "mainwindow/CommandRing.h"
#include "mainwindow/MainWindowCommands.h"

class LThread;
class LWindowBase;
class LStatusBar;
class LVolumeSlider;
class LDockDialog;
class LDockPanel;
struct LMainExports;
class LMainEventClient;
class LMainDockCallback;
class LClipPlacementHost;

// The main window's periodic timers (their handlers run as "OnMainTimer").
inline constexpr uint64_t kTimerAutoSave = 2510;      // every 2 minutes
inline constexpr uint64_t kTimerFrequentUse = 2511;   // every 15 minutes
inline constexpr uint64_t kTimerHousekeeping = 2519;  // every 20 minutes

// The panels of the docks; the program's stand-ins until the panels land.
class LDockPanels {
 public:
  virtual ~LDockPanels() = default;
  // A new instance of the dock's panel (kind: LDockKind), or null.
  virtual LDockPanel* CreatePanel(int32_t kind) = 0;
};

// The program's dock panels; none until the panels land (the stand-ins
// then take their place).
void SetDockPanelFactory(LDockPanels* panels);
LDockPanels* DockPanelFactory();

// The user's answer to a question of the window: the chosen button's
// index (0 first), or -1 when no box could be shown.
using LAskUserProc = int32_t (*)(const char16_t* text, const char16_t* title, const char16_t* const* buttons,
                                 int32_t count, bool warning);

// The separate id ranges of the lists the main window builds at run time.
inline constexpr uint16_t kHelpPageFirstId = 9200;     // Help menu pages
inline constexpr uint16_t kExternalToolFirstId = 9220;  // Tools menu programs
inline constexpr uint16_t kTutorialItemFirstId = 9240;  // Tutorials menu items
inline constexpr int32_t kRunTimeListSize = 19;

// How long the window waits for its workers to stop when it goes.
inline constexpr uint32_t kWorkerStopMs = 5000;

class LMainWindow : public LAppWindow {
 public:
  // The three interfaces must outlive the window; toolbar may be null (the
  // toolbar could not be made).
  LMainWindow(LMainWindowCommands* commands, LMainWindowParts* parts, LMainToolbarItems* toolbar);
  ~LMainWindow() override;

  // The window's slots.
  void OnCreate() override;
  // Turns the empty main dialog (the framework window host) into the
  // editor's window: status bar, volume, docks, event codes, timers.
  void Create(LWindowBase* host);
  // Lays the status bar and the docked panels out in the client area.
  void Relayout();
  // A notice of the background pools (code 1, 2, 4 or 7) with its block.
  void OnJobNotice(uint32_t code, const void* data, uint64_t size);
  // The status bar's export progress from the export list.
  void UpdateExportStatus();
  // Undocks the docks whose stored "Docked" is false (the first show).
  void RestoreDocks();
  void ShutDownDocks();
  LDockDialog* Dock(int32_t kind) const { return docks_[kind]; }
  LStatusBar* StatusBar() const { return statusBar_; }
  LVolumeSlider* VolumeSlider() const { return volume_; }
  LMainExports* Exports() const { return exports_; }
  LWindowBase* Host() const { return host_; }
  // The version text in the status bar's first part.
  void ShowVersionText();
  // The title once the dialog stands (it does not yet while it is made).
  void OnFirstShow() override;
  // The main dialog's window, 0 while there is none.
  PlatformWindow MainHwnd() const;
  void DispatchCommand(uint16_t id, uint16_t notification) override;
  int64_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;
  void OpenCommandLineFiles(const char16_t* const* arguments, int32_t count) override;

  // Maps the id to its handler and counts the use (see CommandDispatch.cpp).
  void OnCommand(uint16_t id);
  // Counts one use of a toolbar item in "UsageStats"\"cmd<id>".
  void CountCommandUsage(uint16_t id);
  // The panels' one call: the event code and its two arguments; answers go
  // through pointer arguments.
  void OnSequenceEvent(int32_t code, int64_t first, int64_t second);

  // Remembers the clip and shows the narration icon's menu (3007-3009).
  void ShowNarrationIconMenu(int64_t clip);
  // "Player"\"Volume" and the players: -127 (silence) to 127.
  void SetPlayerVolume(int32_t volume);
  // The title from the project path and its modified state.
  void UpdateTitle(const char16_t* path, bool modified);
  // The title of the project last shown (none at start).
  void UpdateTitle() override { UpdateTitle(titlePath_, titleModified_); }

  // The lists of the Help, Tools and Tutorials menus.
  struct LRunTimeEntry {
    char16_t label[64] = {};
    char16_t target[260] = {};  // page name, program path or page address
  };
  bool AddHelpPage(const char16_t* label, const char16_t* page);
  bool AddExternalTool(const char16_t* label, const char16_t* path);
  bool AddTutorialItem(const char16_t* label, const char16_t* address);
  // The portable-device items of the Add File(s) menu: a command id and the
  // device folder it adds files from.
  bool AddDeviceItem(uint16_t id, const char16_t* path);
  void ClearDeviceItems() { deviceItemCount_ = 0; }

  // A worker the window stops when it goes (or on command 2614); the
  // window owns it.
  void AdoptWorker(LThread* worker);
  // Signals every worker to stop, waits up to ms in all and frees those
  // that ended; the count still running afterwards.
  int32_t StopWorkers(uint32_t ms);

  LMainPart* Part(LMainPartKind kind) const { return parts_[kind]; }
  const LCommandRing& Ring() const { return ring_; }
  LMainWindowCommands* Commands() const { return commands_; }

  LSelectionSummary selection;
  int32_t screenshotDelayIndex = 0;
  int32_t pasteMode = 0;
  int32_t playerVolume = 127;
  char16_t lastExportedFile[260] = {};
  char16_t title[260] = {};
  bool welcomeSuppressed = false;
  bool narrowLayout = false;
  bool windowHidden = false;
  int64_t narrationClip = 0;   // the clip whose narration icon was clicked
  int32_t refreshFlags = 0;    // bit 1: the sequence clips are redrawn
  int64_t guideTarget = 0;
  uint32_t guideFlags = 0;
  bool guideDragged = false;
  bool guideFirstClipPlaced = false;
  // The launchers of commands 2612 and 2613 (tests put recorders in).
  bool (*openWithDesktop)(const char16_t* path) = nullptr;
  bool (*showInFileManager)(const char16_t* path) = nullptr;
  // The clips to the current sequence through the registered placement
  // host (ClipPlacement.h); without one the program says placing is not
  // available. True when placed.
  bool AddClipsToSequence(int32_t kind, int32_t trackIndex, int64_t position, const std::vector<int64_t>* clips,
                          bool recordUndo, int32_t engineFlag, bool ignorePartners);
  // Picture in Picture: the presets once, a Scale effect, its corner preset.
  void ApplyPictureInPicture();
  // The panels of the docks (null: the registered ones, else the stand-ins
  // with their names).
  LDockPanels* dockPanels = nullptr;
  // The questions of the export notices (tests put recorders in).
  LAskUserProc askUser = nullptr;
  // The event codes registered with the sink, and the events heard.
  int32_t registeredEventCount = 0;
  int32_t eventCount = 0;
  int32_t lastEventCode = 0;
  // The narration icon menu's commands, as last shown.
  uint16_t narrationMenu[3] = {};

 private:
  friend struct LMainWindowDispatch;
  void Construct();
  bool RunGuarded(uint16_t id);
  bool RunInside(uint16_t id);
  void RunRoute(uint16_t id, bool* counted);
  bool RunEventAction(int32_t code, int64_t first, int64_t second);
  bool IsToolbarItemEnabled(uint16_t id);
  void Run(const char* handler, std::initializer_list<int64_t> args = {}, const char* text = nullptr);
  void Hint(const char* handler, const char* text, int64_t control = 0);

  void AddEventCode(int32_t code);
  void CreateStatusBar();
  void CreateDocks();
  void StartTimers();
  void CheckRecentFiles();
  void OnExportNotice(const void* data, uint64_t size);
  void OnExportMessage(uint64_t jobId, uint8_t kind, const char16_t* path);

  LWindowBase* host_ = nullptr;
  LStatusBar* statusBar_ = nullptr;
  LVolumeSlider* volume_ = nullptr;
  LDockDialog* docks_[4] = {};
  LMainExports* exports_ = nullptr;
  LMainEventClient* events_ = nullptr;
  LMainDockCallback* dockCallback_ = nullptr;
  uint64_t exportQueueIcon_ = 0;
  char16_t titlePath_[260] = {};
  bool titleModified_ = false;
  LMainWindowCommands* commands_;
  LMainWindowParts* factory_;
  LMainToolbarItems* toolbar_;
  LMainPart* parts_[kPartCount] = {};
  LCommandRing ring_;
  LRunTimeEntry helpPages_[kRunTimeListSize];
  LRunTimeEntry externalTools_[kRunTimeListSize];
  LRunTimeEntry tutorialItems_[kRunTimeListSize];
  int32_t helpPageCount_ = 0;
  int32_t externalToolCount_ = 0;
  int32_t tutorialItemCount_ = 0;
  struct LDeviceItem {
    uint16_t id = 0;
    char16_t path[260] = {};
  };
  LDeviceItem deviceItems_[kRunTimeListSize];
  int32_t deviceItemCount_ = 0;
  LThread** workers_ = nullptr;
  int32_t workerCount_ = 0;
  int32_t workerCapacity_ = 0;
};

// The program's main window while it runs; null before and after.
LMainWindow* GetMainWindow();
