/*
 * Switches a panel between the main window and a floating frame by changing which of two instances
 * is active, not by moving one window. Init hands a dock both instances and makes the docked one's
 * window; the frame's window comes later, with the first Undock. After that, frame and dock call
 * each other: cancelling the frame leads to Dock, and resizing it resizes the floating panel. The
 * preview variants add full screen and remember whether the panel was docked before it.
 */
#include "mainwindow/DockDialog.h"

#include <new>

#include "app/Settings.h"
#include "base/system/SettingsAccess.h"
#include "platform/Dialog.h"
#include "platform/Monitors.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "ui/window/ModelessWindow.h"
#include "ui/window/WindowPlacement.h"

namespace {

// Rows follow the order of LDockKind, because DockInfo uses the kind as the index.
constexpr LDockInfo kDocks[kDockCount] = {
    {u"ProjectWindowDockDialog", u"Media Bin", u"clipbins", 60, 20},
    {u"ClipPreviewDockDialog", u"Clip Preview", u"clippreview", 60, 20},
    {u"SequencePreviewDockDialog", u"Sequence Preview", u"clippreview", 60, 20},
    {u"SuperSequenceWindowDockDialog", u"Sequence window", u"editing_timelinestoryboard", 120, 13},
};

constexpr uint16_t kEnterFullScreen = 1000;
constexpr uint16_t kLeaveFullScreen = 1001;

// Cuts the text at 259 characters to leave room for the zero in the 260-element name and title
// arrays; a null text gives an empty string.
void CopyCut(char16_t* out, const char16_t* text) {
  int32_t i = 0;
  for (; text && text[i] && i < 259; ++i) out[i] = text[i];
  out[i] = 0;
}

}  // namespace

// There is no range check: the kind must be below kDockCount.
const LDockInfo& DockInfo(LDockKind kind) { return kDocks[kind]; }

LRect DockFrameSize(PlatformWindow window, int32_t columns, int32_t lines) {
  // For 60 columns and 20 lines this is 240 x 240 dialog units. Without a usable window the
  // fallback below makes that 360 x 390 pixels.
  LRect r{0, 0, columns * 4, (lines + 10) * 8};
  if (!window || !PlatformMapDialogRect(window, &r)) {
    r.right = r.right * 6 / 4;  // the dialog font's base units
    r.bottom = r.bottom * 13 / 8;
  }
  return r;
}

// ---- the frame ----

LDockFrame::LDockFrame(const char16_t* frameName, const char16_t* frameTitle) {
  CopyCut(name, frameName);
  CopyCut(title, frameTitle);
}

void LDockFrame::Show(PlatformWindow ownerWindow, LDockDialog* ofDock) {
  dock = ofDock;
  // Later calls only show the existing window again, so size and position stay as the user left
  // them.
  if (created && hwnd) {
    PlatformShowWindow(hwnd, SW_SHOWNORMAL);
    return;
  }
  // On failure created stays false, so the next Show tries again.
  if (!CreateModelessDialog(this, ownerWindow, true)) return;
  // The floating instance is made once the frame stands: the frame's dark
  // theme, applied to the children it finds while it is made, must not
  // take the panel's own window procedure.
  if (dock && dock->floatingPanel) dock->floatingPanel->CreatePanelWindow(hwnd);
  // The default size is also the smallest: a stored size below it is
  // raised and written back.
  const LRect least = DockFrameSize(ownerWindow, columns, lines);
  if (SettingExists(name, u"Width") && ReadSettingInt(name, u"Width", least.right) < least.right)
    WriteSettingInt(name, u"Width", least.right);
  if (SettingExists(name, u"Height") && ReadSettingInt(name, u"Height", least.bottom) < least.bottom)
    WriteSettingInt(name, u"Height", least.bottom);
  RestorePlacement(hwnd, name, least.right, least.bottom);
  PlatformShowWindow(hwnd, ReadSettingBool(name, u"Maximized", false) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  created = true;
}

void LDockFrame::OnInitDialog() {
  // No minimise box; the maximise box stays (the previews turn it into full
  // screen); the panel is never painted over by the frame.
  PlatformSetWindowLong(hwnd, GWL_STYLE,
                        (PlatformGetWindowLong(hwnd, GWL_STYLE) & ~int64_t{WS_MINIMIZEBOX}) | WS_MAXIMIZEBOX |
                            WS_CLIPCHILDREN);
  PlatformSetWindowText(hwnd, title);
}

void LDockFrame::OnDestroy() {
  // The panel's window goes while its parent still exists. When the dock itself is being deleted,
  // floatingPanel is already null and this is skipped.
  if (dock && dock->floatingPanel) dock->floatingPanel->DestroyPanelWindow();
  if (hwnd) SavePlacement(name);
}

bool LDockFrame::OnCancel() {
  // Closing the frame means docking the panel. Dock hides the frame and keeps its window for the
  // next Undock.
  if (dock && !dock->IsDocked()) dock->Dock();
  return false;  // never ended by the user: only hidden
}

void LDockFrame::OnHelp() {
  if (dock && dock->callback) dock->callback->OnDockHelp(dock);
}

int32_t LDockFrame::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  int32_t result = LWindow::DialogProc(message, wparam, lparam);
  // The client width is in the low word and the height in the high word: 0x012C0190 is 400 x 300.
  // A minimised frame is skipped, so the panel is not shrunk to nothing.
  if (message == WM_SIZE && hwnd && !PlatformIsIconic(hwnd)) {
    FitContent(static_cast<int32_t>(lparam & 0xFFFF), static_cast<int32_t>(lparam >> 16 & 0xFFFF));
  }
  return result;
}

void LDockFrame::FitContent(int32_t cx, int32_t cy) {
  if (!dock || !dock->floatingPanel) return;
  // Sizes can arrive while the frame is being made, before the panel has a window; only the
  // control update runs then.
  if (PlatformWindow w = dock->floatingPanel->PanelWindow()) {
    PlatformMoveWindow(w, 0, 0, cx, cy, true);
    // The frame shows the panel anew, also where the size did not change.
    PlatformRedrawWindow(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  dock->floatingPanel->OnUpdateControls();
}

void LPreviewDockFrame::OnInitDialog() {
  LDockFrame::OnInitDialog();
  // The window handle exists only from here on. EnterFullScreen tests fullScreen.window before
  // using the state.
  fullScreen.window = hwnd;
  fullScreen.mainWindow = hwnd;
}

bool LPreviewDockFrame::OnCancel() {
  // Full screen is undone before docking, so the frame is not hidden in that state. Unlike
  // LeaveFullScreen, this docks whatever wasDocked says, because the user closed the frame.
  if (fullScreen.fullScreen) {
    fullScreen.Leave();
    if (hwnd && PlatformIsZoomed(hwnd)) PlatformShowWindow(hwnd, SW_SHOWNORMAL);
    if (dock && dock->floatingPanel) dock->floatingPanel->OnFullScreenLeft();
  }
  if (dock && !dock->IsDocked()) dock->Dock();
  return false;
}

void LPreviewDockFrame::OnCommand(uint16_t id, uint32_t code) {
  if (id == kEnterFullScreen) {
    // The cast holds because this frame type is made only by LPreviewDockDialog::CreateFrame,
    // which passes itself on through Show.
    if (dock) static_cast<LPreviewDockDialog*>(dock)->EnterFullScreen();
  } else if (id == kLeaveFullScreen) {
    if (fullScreen.fullScreen) fullScreen.Leave();
  } else {
    LDockFrame::OnCommand(id, code);
  }
}

int32_t LPreviewDockFrame::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  // Maximising the frame makes it full screen on its monitor instead.
  if (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_MAXIMIZE) {
    // The low four bits of the command are used by the system and masked off first: 0xF032, from a
    // double-click on the caption, also counts as SC_MAXIMIZE. Returning 1 keeps the normal
    // maximising from following.
    OnCommand(kEnterFullScreen, 0);
    return 1;
  }
  return LDockFrame::DialogProc(message, wparam, lparam);
}

// ---- the dock ----

LDockDialog::LDockDialog(LDockKind dockKind) : kind(dockKind) {
  CopyCut(name, DockInfo(dockKind).name);
  CopyCut(title, DockInfo(dockKind).title);
}

LDockDialog::~LDockDialog() {
  // The dock owns both panels and the frame. The panels go first, and their pointers are cleared,
  // because destroying the frame's window calls back into OnDestroy.
  delete dockedPanel;
  dockedPanel = nullptr;
  delete floatingPanel;
  floatingPanel = nullptr;  // the frame's WM_DESTROY below looks for it
  if (frame && frame->hwnd) PlatformDestroyWindow(frame->hwnd);
  delete frame;
}

void LDockDialog::CreateFrame() {
  if (frame && frame->hwnd) PlatformDestroyWindow(frame->hwnd);
  delete frame;
  // May leave frame null when memory runs out, which is why its users test it.
  frame = new (std::nothrow) LDockFrame(name, title);
}

void LPreviewDockDialog::CreateFrame() {
  if (frame && frame->hwnd) PlatformDestroyWindow(frame->hwnd);
  delete frame;
  frame = new (std::nothrow) LPreviewDockFrame(name, title);
}

// Takes ownership of both panels. A different panel replaces and deletes the old one, while
// passing the same pointer again keeps it. The frame is made here and not in the constructor,
// where the virtual CreateFrame would not reach the preview version.
void LDockDialog::Init(PlatformWindow ownerWindow, LDockPanel* floating, LDockPanel* dockedInstance) {
  owner = ownerWindow;
  CreateFrame();
  if (frame) {
    frame->columns = DockInfo(kind).columns;
    frame->lines = DockInfo(kind).lines;
  }
  if (floating != floatingPanel) {
    delete floatingPanel;
    floatingPanel = floating;
  }
  if (floatingPanel) floatingPanel->dock = this;
  if (dockedInstance != dockedPanel) {
    delete dockedPanel;
    dockedPanel = dockedInstance;
  }
  if (dockedPanel) {
    dockedPanel->dock = this;
    if (owner) dockedPanel->CreatePanelWindow(owner);
  }
}

void LDockDialog::Undock() {
  // Changed before the frame shows, so that GetActiveInstance already returns the floating panel
  // to the code called from here on.
  docked = false;
  if (frame) {
    frame->Show(owner, this);
    if (frame->hwnd && !PlatformIsIconic(frame->hwnd)) {
      LRect client;
      PlatformGetClientRect(frame->hwnd, &client);
      // Fitted explicitly, since showing an existing frame at an unchanged size need not send
      // WM_SIZE.
      frame->FitContent(client.Width(), client.Height());
    }
    frame->OnUpdateControls();
  }
  if (callback) callback->OnDockStateChanged(this, true);
  WriteSettingString(name, u"Docked", u"0");
}

void LDockDialog::Dock() {
  if (frame && frame->hwnd) PlatformShowWindow(frame->hwnd, SW_HIDE);
  // The flag changes before the callback, which therefore sees the docked instance as the active
  // one.
  docked = true;
  if (callback) callback->OnDockStateChanged(this, false);
  WriteSettingString(name, u"Docked", u"1");
}

void LDockDialog::RestoreState() {
  // With nothing stored the dock stays docked, as it was constructed.
  if (!ReadSettingBool(name, u"Docked", true)) Undock();
}

void LDockDialog::ShutDown() {
  // Cleared first, so nothing the closing windows trigger can reach the callback.
  callback = nullptr;
  if (dockedPanel) dockedPanel->DestroyPanelWindow();
  if (frame && frame->created && frame->hwnd && PlatformIsWindow(frame->hwnd)) {
    // The handle is copied so that the destroy does not depend on what End leaves in hwnd.
    PlatformWindow window = frame->hwnd;
    frame->End(0);
    PlatformDestroyWindow(window);
  }
}

void LPreviewDockDialog::EnterFullScreen() {
  // Must be noted before Undock clears the flag. Undock also makes the frame's window if needed,
  // without which there is nothing to enlarge.
  wasDocked = docked;
  if (docked) Undock();
  LPreviewDockFrame* f = PreviewFrame();
  if (f && f->fullScreen.window) {
    LMonitorInfo info;
    if (PlatformGetMonitorInfo(PlatformMonitorFromWindow(f->hwnd, MONITOR_DEFAULTTONEAREST), &info))
      f->fullScreen.Enter(info.monitor);
  }
  if (floatingPanel) floatingPanel->OnFullScreenEntered();
}

void LPreviewDockDialog::LeaveFullScreen() {
  LPreviewDockFrame* f = PreviewFrame();
  if (f) {
    f->fullScreen.Leave();
    if (f->hwnd && PlatformIsZoomed(f->hwnd)) PlatformShowWindow(f->hwnd, SW_SHOWNORMAL);
  }
  if (floatingPanel) floatingPanel->OnFullScreenLeft();
  // A panel that was already floating when full screen began stays floating.
  if (wasDocked) Dock();
}

// Preview kinds need the derived class, since their frame casts its dock to it. The caller owns
// the result, which is null when memory runs out.
LDockDialog* NewDock(LDockKind kind) {
  if (kind == kDockClipPreview || kind == kDockSequencePreview) return new (std::nothrow) LPreviewDockDialog(kind);
  return new (std::nothrow) LDockDialog(kind);
}
