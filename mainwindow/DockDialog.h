// The four docks of the main window (media bin, clip preview, sequence
// preview, sequence window). A dock holds two instances of its panel, both
// alive for the whole run: the docked one inside the main window and the
// floating one inside the dock's own frame. Docking and undocking only show
// or hide the frame, flip the flag, store it as "Docked" in the dock's
// section and tell the callback; whoever works on the panel asks for the
// active instance. The preview docks add a full-screen mode.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/window/FullScreenState.h"
#include "ui/window/WindowBase.h"

class LDockDialog;

// One panel instance as a dock sees it.
class LDockPanel {
 public:
  virtual ~LDockPanel() = default;
  // Makes the panel's window as a child of the parent.
  virtual bool CreatePanelWindow(PlatformWindow parent) = 0;
  virtual void DestroyPanelWindow() = 0;
  virtual PlatformWindow PanelWindow() const = 0;
  virtual void OnUpdateControls() {}
  // The preview panels' full-screen notices.
  virtual void OnFullScreenEntered() {}
  virtual void OnFullScreenLeft() {}
  LDockDialog* dock = nullptr;
};

class LDockCallback {
 public:
  virtual ~LDockCallback() = default;
  // After every Undock (true; the frame shows) and Dock (false; hidden).
  virtual void OnDockStateChanged(LDockDialog* dock, bool undocked) = 0;
  virtual void OnDockHelp(LDockDialog* dock) = 0;
};

// Which dock; also its row of the dock table.
enum LDockKind : int32_t { kDockMediaBin, kDockClipPreview, kDockSequencePreview, kDockSequenceWindow, kDockCount };

struct LDockInfo {
  const char16_t* name;   // the settings section
  const char16_t* title;  // the frame's caption
  const char16_t* help;   // the help topic
  int32_t columns, lines;  // the frame's default (and minimum) size
};
const LDockInfo& DockInfo(LDockKind kind);

// Pixels of a frame of columns x lines: columns x 4 and (lines + 10) x 8
// dialog units of the window.
LRect DockFrameSize(PlatformWindow window, int32_t columns, int32_t lines);

class LDockFrame : public LWindow {
 public:
  LDockFrame(const char16_t* name, const char16_t* title);
  // Shows the frame, made on first use at its stored placement.
  virtual void Show(PlatformWindow owner, LDockDialog* dock);
  void OnInitDialog() override;
  void OnDestroy() override;
  bool OnOK() override { return OnCancel(); }
  bool OnCancel() override;
  void OnHelp() override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;
  // Sizes the floating instance to the client area.
  void FitContent(int32_t cx, int32_t cy);

  LDockDialog* dock = nullptr;
  bool created = false;
  char16_t name[260] = {};
  char16_t title[260] = {};
  int32_t columns = 60;
  int32_t lines = 20;
};

class LPreviewDockFrame final : public LDockFrame {
 public:
  using LDockFrame::LDockFrame;
  void OnInitDialog() override;
  bool OnCancel() override;
  void OnCommand(uint16_t id, uint32_t code) override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;

  LFullScreenState fullScreen;
};

class LDockDialog {
 public:
  LDockDialog(LDockKind kind);
  virtual ~LDockDialog();
  LDockDialog(const LDockDialog&) = delete;
  LDockDialog& operator=(const LDockDialog&) = delete;

  virtual bool IsDocked() const { return docked; }
  virtual void Undock();
  virtual void Dock();
  virtual void CreateFrame();

  // Takes both instances and makes the docked one's window in the owner.
  void Init(PlatformWindow owner, LDockPanel* floating, LDockPanel* dockedInstance);
  void SetCallback(LDockCallback* value) { callback = value; }
  LDockPanel* GetActiveInstance() const { return docked ? dockedPanel : floatingPanel; }
  // Undocks when the stored "Docked" is false (the first show).
  void RestoreState();
  // Shut-down: no more notices, both windows go; "Docked" stays.
  void ShutDown();

  LDockKind kind;
  PlatformWindow owner = 0;
  LDockFrame* frame = nullptr;
  bool docked = true;
  LDockCallback* callback = nullptr;
  char16_t name[260] = {};
  char16_t title[260] = {};
  LDockPanel* floatingPanel = nullptr;
  LDockPanel* dockedPanel = nullptr;
};

class LPreviewDockDialog final : public LDockDialog {
 public:
  using LDockDialog::LDockDialog;
  void CreateFrame() override;
  // Undocks when docked, then covers the frame's whole monitor.
  void EnterFullScreen();
  void LeaveFullScreen();
  LPreviewDockFrame* PreviewFrame() const { return static_cast<LPreviewDockFrame*>(frame); }
  bool wasDocked = true;
};

// The dock of the kind: previews are LPreviewDockDialog.
LDockDialog* NewDock(LDockKind kind);
