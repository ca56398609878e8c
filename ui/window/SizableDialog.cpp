/*
 * Ties a window's sizing to an LSizeRules object through two message nodes: one answers the
 * frame's question about limits, the other passes each new client size on. The nodes carry the
 * rules as a raw pointer, so that object has to live as long as the window can receive messages.
 * LSizableDialog can serve as its own rules object, with its stored minimum as the answer.
 */
#include "ui/window/SizableDialog.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "base/system/SettingsAccess.h"
#include "platform/WindowConstants.h"
#include "platform/WindowFrame.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkInstallers.h"
#include "ui/window/WindowPlacement.h"

namespace {

// The upper limit is raised along with the lower one, so it cannot end up below the minimum: a
// minimum width of 900 against a maximum of 800 gives 900 for both.
int64_t MinMaxHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  auto* rules = reinterpret_cast<LSizeRules*>(data->value);
  auto* info = reinterpret_cast<LPlatformMinMaxInfo*>(args->lparam);
  if (!rules || !info) return 0;
  int32_t width = 0, height = 0;
  rules->GetMinSize(&width, &height);
  info->minTrackSize = {width, height};
  info->maxTrackSize.x = std::max(info->maxTrackSize.x, width);
  info->maxTrackSize.y = std::max(info->maxTrackSize.y, height);
  return 0;  // the default handling goes on
}

int64_t SizeHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* rules = reinterpret_cast<LSizeRules*>(data->value);
  if (!rules || args->wparam == SIZE_MINIMIZED) return 0;
  // The low word is the width and the next one the height: 0x01E00280 gives 640 by 480.
  rules->OnSize(static_cast<int32_t>(args->lparam & 0xFFFF), static_cast<int32_t>((args->lparam >> 16) & 0xFFFF));
  if (window && window->hwnd) PlatformInvalidateRect(window->hwnd, nullptr, false);
  return 0;
}

// A missing value reads as the minimum itself, so nothing is written for it.
void RaiseToMinimum(const char16_t* section, const char16_t* name, int32_t minimum) {
  if (ReadSettingInt(section, name, minimum) < minimum) WriteSettingInt(section, name, minimum);
}

}  // namespace

void InitSizingNodes(LWindowBase* window, LSizeRules* rules, const char16_t* section, int32_t defaultWidth,
                     int32_t defaultHeight, int32_t minimumWidth, int32_t minimumHeight) {
  RaiseToMinimum(section, u"Width", minimumWidth);
  RaiseToMinimum(section, u"Height", minimumHeight);
  const auto client = reinterpret_cast<uint64_t>(rules);
  // Both nodes are in place before the placement is restored, so a resize caused by the restore
  // already meets the limits and reaches OnSize.
  if (!window->AddMessageHandler(WM_GETMINMAXINFO, &MinMaxHandler, 0, client, 0)) ReportAllocationFailure();
  if (!window->AddMessageHandler(WM_SIZE, &SizeHandler, 0, client, 0)) ReportAllocationFailure();
  if (window->hwnd) RestorePlacement(window->hwnd, section, defaultWidth, defaultHeight);
}

void LSizableDialog::InitSizing(LSizeRules* rules, const char16_t* section, int32_t defaultWidth,
                                int32_t defaultHeight, int32_t minimumWidth, int32_t minimumHeight) {
  // Stored first, because GetMinSize may be asked as soon as the restore resizes the window.
  minWidth = minimumWidth;
  minHeight = minimumHeight;
  InitSizingNodes(this, rules, section, defaultWidth, defaultHeight, minimumWidth, minimumHeight);
}

void LSizableDialog::GetMinSize(int32_t* width, int32_t* height) {
  if (width) *width = minWidth;
  if (height) *height = minHeight;
}

void LSizableDialog::Close() {
  if (!hwnd) return;
  PlatformWindow parent = PlatformGetParent(hwnd);
  // The parent is enabled before the dialog goes; a disabled parent could not be activated, and
  // the focus would pass to some other window.
  if (parent) PlatformEnableWindow(parent, true);
  closed = true;
  PlatformDestroyWindow(hwnd);
}

void LSizableDialog::AddSizeGrip() {
  if (!hwnd) return;
  sizeGrip = PlatformCreateWindow(0, kScrollBarClassName, u"", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP, 0, 0, 0, 0, hwnd,
                                  static_cast<uint64_t>(int64_t{-1}), nullptr);
  if (sizeGrip && darkTheme) DarkThemeSizeGrip(this, sizeGrip);
}
