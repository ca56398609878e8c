#include "ui/window/LoopDialog.h"

#include <vector>

#include "platform/Dialog.h"
#include "platform/WindowInput.h"
#include "ui/dark/DialogTemplates.h"

namespace {

// Popup, visible, clip-children, caption, system menu, context help,
// centred, modal frame, font, 3-D look.
constexpr uint32_t kLoopDialogStyle = 0x92C828C4;
constexpr uint32_t kLoopDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP;

bool RunMade(LLoopDialog* dialog, PlatformWindow parent, PlatformWindow made) {
  if (!made) return false;
  PlatformWindow root = parent ? PlatformGetAncestor(parent, GA_ROOT) : 0;
  if (root) PlatformEnableWindow(root, false);
  dialog->RunLoop();
  if (root) PlatformEnableWindow(root, true);
  return dialog->result == 1;
}

}  // namespace

void LLoopDialog::End(int32_t value) {
  PlatformWindow window = hwnd;
  if (!window) return;
  if (PlatformWindow parent = PlatformGetParent(window)) PlatformEnableWindow(parent, true);
  result = value;
  PlatformDestroyWindow(window);
}

void LLoopDialog::RunLoop() {
  const PlatformWindow window = hwnd;
  while (window && PlatformIsWindow(window)) {
    LWindowMessage m;
    if (!PlatformGetWindowMessage(&m)) {
      PlatformDestroyWindow(window);
      break;
    }
    if (PreTranslate(m.window, m.message, m.wparam, m.lparam)) {
      OnUpdateControls();
      continue;
    }
    const PlatformWindow active = PlatformGetActiveWindow();
    if (!active || !PlatformIsDialogMessage(active, m)) {
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
    DeleteDeferred();
  }
}

bool RunDialogResource(LLoopDialog* dialog, PlatformWindow parent, int32_t resourceId) {
  dialog->result = 2;
  // The resource's controls exist before the dialog's code runs: its
  // WM_INITDIALOG themes them all by class.
  dialog->DisableDarkTheme();
  return RunMade(dialog, parent,
                 PlatformCreateDialogParam(resourceId, parent, &WindowDialogProc, reinterpret_cast<int64_t>(dialog)));
}

bool RunDialogTemplateSized(LLoopDialog* dialog, PlatformWindow parent, int16_t cx, int16_t cy) {
  dialog->result = 2;
  const std::vector<uint8_t> tmpl = BuildDialogTemplate(cx, cy, u"", kLoopDialogStyle, kLoopDialogExStyle, false);
  // The in-memory runners run the loop even without a window; it ends at
  // once.
  PlatformWindow made = PlatformCreateDialogIndirectParam(tmpl.data(), tmpl.size(), parent, &WindowDialogProc,
                                                          reinterpret_cast<int64_t>(dialog));
  PlatformWindow root = parent ? PlatformGetAncestor(parent, GA_ROOT) : 0;
  if (root) PlatformEnableWindow(root, false);
  if (made) dialog->RunLoop();
  if (root) PlatformEnableWindow(root, true);
  return dialog->result == 1;
}

bool RunDialogTemplate(LLoopDialog* dialog, PlatformWindow parent) { return RunDialogTemplateSized(dialog, parent, 0, 0); }
