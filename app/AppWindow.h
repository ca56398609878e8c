// LAppWindow: the application window the main window derives from. Its
// dialog procedure handles the process-level messages (destruction, the end
// of the session, close requests, a second start's arguments, timers,
// activation, minimum size) before the window framework's default; it runs
// commands inside the wrapper that records and counts them.
#pragma once

#include <cstdint>

#include "app/AppCommandHost.h"
#include "platform/MessageQueue.h"

class LThread;

// Sees every message first while active (a tool that captures input).
class LPreTranslateHook {
 public:
  virtual ~LPreTranslateHook() = default;
  virtual bool IsActive() = 0;
  // True when it took the message.
  virtual bool PreTranslate(const LPlatformMessage& message) = 0;
};

// The main window's keyboard shortcuts.
class LAppKeyboard {
 public:
  virtual ~LAppKeyboard() = default;
  // True when the key message was taken (the menus are then refreshed).
  virtual bool OfferKey(uint32_t message, uint64_t wparam, int64_t lparam) = 0;
};

// The main window's layout of its panels.
class LAppLayout {
 public:
  virtual ~LAppLayout() = default;
  virtual void Resize(int32_t clientWidth, int32_t clientHeight) = 0;
};

// An object deleted after the message being handled (a window that closes
// itself from its own handler).
class LDeferredDeletion {
 public:
  virtual ~LDeferredDeletion() = default;
  LDeferredDeletion* nextDeletion = nullptr;
};

// It is the host of the application's own commands (app/AppCommandHost.h);
// the main window overrides what it owns (toolbar, dialogs, pages).
class LAppWindow : public LAppCommandHost {
 public:
  LAppWindow();
  virtual ~LAppWindow();
  LAppWindow(const LAppWindow&) = delete;
  LAppWindow& operator=(const LAppWindow&) = delete;

  // The operations the main window overrides, in their order.
  virtual void OnCreate() {}
  virtual void OnShutDown() {}
  // Work once the window is up (run from the loop): the tutorial page when
  // asked for.
  virtual void OnFirstShow() { OpenTutorialIfRequested(); }
  // QueryClose, ShowContextHelp and DispatchCommand: see LAppCommandHost.
  virtual void UpdateMenuStates() {}
  // The title from the current project.
  virtual void UpdateTitle() {}
  // Writes "X", "Y", "Width", "Height" (the restored rectangle) and
  // "Maximized" ("1" or "0") to the section.
  virtual void SaveWindowPlacement(const char16_t* section);
  virtual int64_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam);
  // Opens the files of a command line (argument 0 is the program path).
  virtual void OpenCommandLineFiles(const char16_t* const* arguments, int32_t count) = 0;

  // What the application's commands reach here.
  void PostEndOfRun() override;
  void ShowInfoBar(const char16_t* text, const char16_t* buttonText, uint16_t command) override;
  void OpenWebPage(const char16_t* address) override;

  // The stored minimum size, taller by the info bar while it shows.
  void GetMinimumSize(int32_t* width, int32_t* height);
  // Clears the "-opentutorial" request and opens the tutorial page once.
  void OpenTutorialIfRequested();
  // Deletes the object once the current message has been handled.
  void DeleteLater(LDeferredDeletion* object);
  void RunDeferredDeletions();
  // Destroys the main dialog (its WM_DESTROY runs first).
  void DestroyDialog();

  // Dispatches a message to the window as the framework does: the message
  // id is kept in the main-thread state while the handler runs.
  static int64_t Dispatch(LAppWindow* window, uint32_t message, uint64_t wparam, int64_t lparam);

  PlatformTarget dialog = 0;  // the main dialog; 0 when none
  int32_t minimumWidth = 0;   // pixels
  int32_t minimumHeight = 0;
  LPreTranslateHook* preTranslate = nullptr;
  LAppKeyboard* keyboard = nullptr;
  LAppLayout* layout = nullptr;
  // The main window's background worker: started with the dialog, stopped
  // after the loop.
  LThread* backgroundWorker = nullptr;

  // The run record.
  bool endWithoutAsking = false;
  bool runNotCounted = true;  // cleared by a close the user asked for
  bool endedFromOutside = false;
  int64_t runStart = 0;       // seconds since 1970
  bool showRating = false;    // set by the run counters, read after the run

  int32_t watchSlot = -1;  // the hang watchdog's slot of the main thread
  bool initialising = false;  // inside WM_INITDIALOG

 private:
  void OnInitDialog();
  bool OnTimer(uint64_t timerId);
  void OnActivate(uint64_t wparam);
  void OnCommandMessage(uint64_t wparam);
  void OnCommand(uint16_t command, uint16_t code);
  bool OnCopyData(const void* lparam);
  void OnArgumentList(void* list);
  void OnDestroy();
  void RequestClose();
  int64_t FrameworkDefault(uint32_t message, uint64_t wparam, int64_t lparam);

  bool activationSeen = false;
  LDeferredDeletion* deletions = nullptr;
};

// Frees what a message of the window carries when it is dropped unhandled
// (an argument list still queued when the window goes).
void DiscardAppMessage(const LPlatformMessage& message);

// Set when the main window moves, is resized or falls behind another
// window; the feature search box reads and clears it.
bool TakeWindowMovedFlag();
void SetWindowMovedFlag();
