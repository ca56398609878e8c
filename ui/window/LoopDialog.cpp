/*
 * Creates dialogs from resources or in-memory templates and runs them modally in a message loop of
 * their own, or modeless without one. The modal runners set result to 2, disable the parent's root
 * window, loop until the dialog's window is gone, enable the root again and compare result with 1.
 * End is what stores another result and destroys the window, which stops the loop. Sizable dialogs
 * are also given their minimum size and stored placement before they are shown.
 */
#include "ui/window/LoopDialog.h"

#include <vector>

#include "platform/Dialog.h"
#include "platform/MessageQueue.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "ui/control/HoverTracker.h"
#include "ui/dark/DialogTemplates.h"
#include "ui/window/ModelessWindow.h"

namespace {

// Popup, visible, clip-children, caption, system menu, context help,
// centred, modal frame, font, 3-D look.
constexpr uint32_t kLoopDialogStyle = 0x92C828C4;
constexpr uint32_t kLoopDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP;
// A visible popup with context help that does not take activation.
constexpr uint32_t kNoActivateStyle = 0x92002000;
constexpr uint32_t kNoActivateExStyle = WS_EX_NOACTIVATE | WS_EX_CONTEXTHELP;
// Popup, clip-children, caption, system menu, sizing border, minimise and
// maximise boxes, centred, font, fixed-system, 3-D look.
constexpr uint32_t kSizableStyle = 0x82CF084C;

// WM_MOUSELEAVE lies outside the contiguous range of mouse messages and needs its own test.
bool IsMouseMessage(uint32_t message) {
  return (message >= WM_MOUSEMOVE && message <= WM_MOUSEHWHEEL) || message == WM_MOUSELEAVE;
}

// Wheel messages carry screen points already; the others client points.
LPoint ScreenPointOf(const LWindowMessage& m) {
  // The 16-bit casts keep the sign, since points left of or above the origin are negative: a low
  // word of 0xFFF6 is -10, not 65526.
  LPoint point{static_cast<int16_t>(m.lparam & 0xFFFF), static_cast<int16_t>((m.lparam >> 16) & 0xFFFF)};
  if (m.message != WM_MOUSEWHEEL && m.message != WM_MOUSEHWHEEL) PlatformClientToScreen(m.window, &point);
  return point;
}

// The parent may be a control or panel; disabling its top-level window blocks everything around it
// too.
PlatformWindow RootOf(PlatformWindow parent) { return parent ? PlatformGetAncestor(parent, GA_ROOT) : 0; }

// Runs the loop over a made window between disabling and enabling the
// parent's root.
bool RunMade(LLoopDialog* dialog, PlatformWindow parent, bool made) {
  const PlatformWindow root = RootOf(parent);
  if (root) PlatformEnableWindow(root, false);
  if (made) dialog->RunLoop();
  // End enables only the direct parent, and a quit message destroys the window without End, so the
  // root is enabled here on every path.
  if (root) PlatformEnableWindow(root, true);
  return dialog->result == 1;
}

bool RunTemplate(LLoopDialog* dialog, PlatformWindow parent, int16_t cx, int16_t cy, uint32_t style,
                 uint32_t exStyle) {
  // Reset before creation, so an OK left from an earlier run cannot be returned if the window is
  // not made.
  dialog->result = 2;
  const std::vector<uint8_t> tmpl = BuildDialogTemplate(cx, cy, u"", style, exStyle, false);
  // The in-memory runners run the loop even without a window; it ends at
  // once.
  const PlatformWindow made = PlatformCreateDialogIndirectParam(tmpl.data(), tmpl.size(), parent, &WindowDialogProc,
                                                                reinterpret_cast<int64_t>(dialog));
  return RunMade(dialog, parent, made != 0);
}

void RemoveMinimizeBox(PlatformWindow window) {
  const int64_t style = PlatformGetWindowLong(window, GWL_STYLE);
  PlatformSetWindowLong(window, GWL_STYLE, style & ~static_cast<int64_t>(WS_MINIMIZEBOX));
}

}  // namespace

void RunOwnDialogLoop(LWindowBase* dialog, LKeyInput* keys, bool hoverStep) {
  // The handle is copied once and tested before each fetch, so the loop ends once a handler has
  // destroyed the window. A null handle skips the loop.
  const PlatformWindow window = dialog->hwnd;
  while (window && PlatformIsWindow(window)) {
    LPlatformMessage taken;
    // False means WM_QUIT, whose wparam is the exit code to pass on.
    if (!PlatformGetMessage(&taken)) {
      PlatformDestroyWindow(window);
      // The session's own loop must still end.
      PlatformPostQuitMessage(static_cast<int32_t>(taken.wparam));
      break;
    }
    // Input of a disabled window goes nowhere.
    if (!PlatformTakeWindowInput(taken)) continue;
    const LWindowMessage m{taken.target ? PlatformWindowOfTarget(taken.target) : 0, taken.message, taken.wparam,
                           taken.lparam};
    if (!m.window) {
      // Hand-back targets and timers of the thread are served too.
      PlatformDispatchMessage(taken);
      dialog->DeleteDeferred();
      continue;
    }
    if (keys && keys->PreTranslate(m.window, m.message, m.wparam, m.lparam)) {
      dialog->OnUpdateControls();
      continue;
    }
    if (hoverStep && dialog->hoverTracker && dialog->hoverTracker->window && IsMouseMessage(m.message) &&
        ForwardLoopMouseMessage(dialog->hoverTracker, m, ScreenPointOf(m)))
      continue;
    // The active window can be another one than this dialog, and its Tab, Enter and Escape
    // handling should apply. A message IsDialogMessage accepts has been processed already and must
    // not be dispatched again.
    const PlatformWindow active = PlatformGetActiveWindow();
    if (!active || !PlatformIsDialogMessage(active, m)) {
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
    // The handlers of this message have returned by now, so objects they queued for deletion are
    // no longer running on its behalf.
    dialog->DeleteDeferred();
  }
}

void LLoopDialog::End(int32_t value) {
  PlatformWindow window = hwnd;
  if (!window) return;
  // The parent is enabled before the window goes: a disabled parent could not be activated, and
  // Windows would bring some other window forward. The result is also stored first, because the
  // destruction ends the loop whose caller reads it.
  if (PlatformWindow parent = PlatformGetParent(window)) PlatformEnableWindow(parent, true);
  result = value;
  PlatformDestroyWindow(window);
}

void LLoopDialog::RunLoop() { RunOwnDialogLoop(this, this, false); }

void LLoopDialog::GetMinSize(int32_t* width, int32_t* height) {
  if (width) *width = minWidth;
  if (height) *height = minHeight;
}

bool LLoopDialog::RunModal(PlatformWindow parent, const char16_t* sectionName, int32_t width, int32_t height,
                           int32_t minimumWidth, int32_t minimumHeight) {
  result = 2;
  // A capture still held by another window would keep drawing mouse input away from the dialog.
  PlatformReleaseCapture();
  const PlatformWindow root = RootOf(parent);
  if (root) PlatformEnableWindow(root, false);
  // The root is already disabled here, so a failed creation falls through to enabling it again and
  // answers false.
  if (CreateSizableDialog(this, parent, width, height)) {
    RemoveMinimizeBox(hwnd);
    // Only the pointer is kept, so the section text must live as long as the dialog may use it.
    section = sectionName ? sectionName : u"";
    InitWindowSizing(this, this, &minWidth, &minHeight, section, width, height, minimumWidth, minimumHeight);
    if (!PlatformIsWindowVisible(hwnd)) PlatformShowWindow(hwnd, SW_SHOW);
    RunLoop();
  }
  if (root) PlatformEnableWindow(root, true);
  return result == 1;
}

void LLoopDialog::ShowModeless(PlatformWindow parent, const char16_t* sectionName, int32_t width, int32_t height,
                               int32_t minimumWidth, int32_t minimumHeight) {
  // A handle whose window has been destroyed fails this test and a new window is made.
  if (hwnd && PlatformIsWindow(hwnd)) {
    PlatformSetActiveWindow(hwnd);
    return;
  }
  if (!CreateSizableDialog(this, parent, width, height)) return;
  MarkModelessWindow(hwnd);
  section = sectionName ? sectionName : u"";
  InitWindowSizing(this, this, &minWidth, &minHeight, section, width, height, minimumWidth, minimumHeight);
  if (!PlatformIsWindowVisible(hwnd)) PlatformShowWindow(hwnd, SW_SHOW);
}

bool RunDialogResource(LLoopDialog* dialog, PlatformWindow parent, int32_t resourceId) {
  dialog->result = 2;
  // The resource's controls exist before the dialog's code runs: its
  // WM_INITDIALOG themes them all by class.
  dialog->DisableDarkTheme();
  const PlatformWindow made =
      PlatformCreateDialogParam(resourceId, parent, &WindowDialogProc, reinterpret_cast<int64_t>(dialog));
  // Leaves before RunMade, so the parent's root is never touched.
  if (!made) return false;
  return RunMade(dialog, parent, true);
}

bool RunDialogTemplateSized(LLoopDialog* dialog, PlatformWindow parent, int16_t cx, int16_t cy) {
  return RunTemplate(dialog, parent, cx, cy, kLoopDialogStyle, kLoopDialogExStyle);
}

bool RunDialogTemplate(LLoopDialog* dialog, PlatformWindow parent) { return RunDialogTemplateSized(dialog, parent, 0, 0); }

bool RunDialogNoActivate(LLoopDialog* dialog, PlatformWindow parent, int16_t cx, int16_t cy) {
  return RunTemplate(dialog, parent, cx, cy, kNoActivateStyle, kNoActivateExStyle);
}

bool CreateSizableDialog(LLoopDialog* dialog, PlatformWindow parent, int32_t width, int32_t height) {
  // A character cell is 4 by 8 dialog units: 60 by 20 cells become 240 by 160. The template holds
  // 16-bit sizes, which limits the width to 8191 cells and the height to 4095.
  const std::vector<uint8_t> tmpl = BuildDialogTemplate(static_cast<int16_t>(width * 4), static_cast<int16_t>(height * 8),
                                                        u"", kSizableStyle, 0, false);
  return PlatformCreateDialogIndirectParam(tmpl.data(), tmpl.size(), parent, &WindowDialogProc,
                                           reinterpret_cast<int64_t>(dialog)) != 0;
}

void InitWindowSizing(LWindowBase* window, LSizeRules* rules, int32_t* minWidthOut, int32_t* minHeightOut,
                      const char16_t* section, int32_t width, int32_t height, int32_t minWidth, int32_t minHeight) {
  // The mapping depends on the window's font, so the window must be created first. With a font of
  // 8 by 16 pixels, 60 by 20 cells are 240 by 160 units and become 480 by 320 pixels. Without a
  // window the values stay in dialog units.
  LRect sizes{0, 0, width * 4, height * 8};
  LRect minimum{0, 0, minWidth * 4, minHeight * 8};
  if (window->hwnd) {
    PlatformMapDialogRect(window->hwnd, &sizes);
    PlatformMapDialogRect(window->hwnd, &minimum);
  }
  if (minWidthOut) *minWidthOut = minimum.right;
  if (minHeightOut) *minHeightOut = minimum.bottom;
  InitSizingNodes(window, rules, section, sizes.right, sizes.bottom, minimum.right, minimum.bottom);
}
