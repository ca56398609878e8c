/*
 * Drives a dialog window through its life, from creating the frame to sizing, commands and
 * destruction. Both ways of showing it create the frame, then hand the size limits to
 * InitWindowSizing; the modal one then blocks in its own loop with the parent's root disabled,
 * while the modeless one returns at once. Later size changes place the toolbar and lay the rest
 * out below it.
 */
#include "ui/window/FrameworkDialog.h"

#include "app/WebPages.h"
#include "base/system/ShellOpen.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "ui/window/LoopDialog.h"
#include "ui/window/MenuTable.h"
#include "ui/window/ModelessWindow.h"

namespace {

constexpr int32_t kFrameDialogId = 1;
constexpr int32_t kExtraLines = 10;

// Passes the dialog object as the creation parameter; callers use hwnd straight after success, so
// it must be set during creation.
bool CreateFrame(LDialog* dialog, PlatformWindow parent) {
  return PlatformCreateDialogParam(kFrameDialogId, parent, &WindowDialogProc, reinterpret_cast<int64_t>(dialog)) != 0;
}

}  // namespace

int32_t LDialog::ToolbarHeight() {
  if (!toolbar.window || !PlatformIsWindow(toolbar.window)) return 0;
  LRect bar{};
  PlatformGetWindowRect(toolbar.window, &bar);
  return bar.bottom - bar.top;
}

void LDialog::OnSize(int32_t width, int32_t height) {
  // The toolbar goes first because ToolbarHeight measures its window as it then stands.
  if (toolbar.window) LayoutDialogToolbar(&toolbar);
  Layout(0, ToolbarHeight(), width, height);
}

void LDialog::OnCommand(uint16_t id, uint32_t code) {
  (void)code;
  switch (id) {
    case kMoreCommand:
      if (toolbar.window) ShowMoreMenu(&toolbar, this);
      break;
    // Posted rather than sent, so this handler returns before the cancel is processed.
    case kCloseDialogCommand: PlatformPostWindowMessage(hwnd, WM_COMMAND, IDCANCEL, 0); break;
    case kHomePageCommand: ShellOpen(kProductHomePage); break;
    case kSupportPageCommand: ShellOpen(kTechnicalSupportPage); break;
    case kForumCommand: ShellOpen(kCommunityForumPage); break;
    case kBugReportCommand: ShellOpen(kBugReportPage); break;
    default: break;
  }
}

void LDialog::GetMinSize(int32_t* width, int32_t* height) {
  if (width) *width = minWidth;
  if (height) *height = minHeight;
}

void LDialog::End(int32_t) {
  const PlatformWindow window = hwnd;
  if (!window) return;
  if (!modeless)
    if (PlatformWindow parent = PlatformGetParent(window)) PlatformEnableWindow(parent, true);
  PlatformDestroyWindow(window);
}

void LDialog::RunModal(PlatformWindow parent, const char16_t* sectionName, int32_t width, int32_t height,
                       int32_t minimumWidth, int32_t minimumHeight) {
  if (!CreateFrame(this, parent)) return;
  PlatformSetWindowLong(hwnd, GWL_STYLE,
                        PlatformGetWindowLong(hwnd, GWL_STYLE) & ~static_cast<int64_t>(WS_MINIMIZEBOX));
  // Only the pointer is kept, so the caller's text must outlive its use by the dialog.
  section = sectionName ? sectionName : u"";
  // A requested height of 30 becomes 40 lines here, and a minimum of 20 becomes 30.
  InitWindowSizing(this, this, &minWidth, &minHeight, section, width, height + kExtraLines, minimumWidth,
                   minimumHeight + kExtraLines);
  if (!PlatformIsWindowVisible(hwnd)) PlatformShowWindow(hwnd, SW_SHOW);
  // Without a parent, root stays 0 and no window is disabled.
  const PlatformWindow root = parent ? PlatformGetAncestor(parent, GA_ROOT) : 0;
  if (root) PlatformEnableWindow(root, false);
  RunOwnDialogLoop(this, this, true);
  if (root) PlatformEnableWindow(root, true);
}

void LDialog::ShowModeless(PlatformWindow parent, const char16_t* sectionName, int32_t width, int32_t height,
                           int32_t minimumWidth, int32_t minimumHeight) {
  if (hwnd && PlatformIsWindow(hwnd)) {
    PlatformSetActiveWindow(hwnd);
    return;
  }
  // Set before the frame exists, so End never touches the parent's enabled state.
  modeless = 1;
  if (!CreateFrame(this, parent)) return;
  section = sectionName ? sectionName : u"";
  InitWindowSizing(this, this, &minWidth, &minHeight, section, width, height + kExtraLines, minimumWidth,
                   minimumHeight + kExtraLines);
  MarkModelessWindow(hwnd);
  if (!PlatformIsWindowVisible(hwnd)) PlatformShowWindow(hwnd, SW_SHOW);
}
