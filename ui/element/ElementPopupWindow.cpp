/*
 * Carries an element host in a small pop-up window that is made on the first show and afterwards
 * only moved, shown and hidden. Show creates the dialog from an in-memory table, and
 * initialisation ties the host to the single child control. Each show then fits that control to
 * the client area before the window becomes visible.
 */
#include "ui/element/ElementPopupWindow.h"

#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/ElementHost.h"

LElementPopupWindow::~LElementPopupWindow() {
  // The host's control is a child of this window, so the host is closed first, and only if it was
  // ever attached.
  if (attached) host->Close();
  if (hwnd && PlatformIsWindow(hwnd)) PlatformDestroyWindow(hwnd);
  hwnd = 0;
}

void LElementPopupWindow::OnInitDialog() {
  host->AttachToDialog(this, kPopupHostItem);
  attached = true;
}

bool LElementPopupWindow::Show(PlatformWindow owner, const LFloatRect& r) {
  if (!hwnd || !PlatformIsWindow(hwnd)) {
    const std::vector<LDialogTableItem> items = {
        {kLpcClassName, kPopupHostItem, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 10, 10}};
    // The 10 by 10 sizes are placeholders; both windows get their real size below on every show.
    const LDialogTable table{0, WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, 0, 0, 10, 10, u"", 0,
                             items.data(), static_cast<int32_t>(items.size())};
    const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    if (!PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                           reinterpret_cast<int64_t>(this)))
      return false;
  }
  const int32_t width = static_cast<int32_t>(r.right - r.left), height = static_cast<int32_t>(r.bottom - r.top);
  PlatformSetWindowPos(hwnd, 0, static_cast<int32_t>(r.left), static_cast<int32_t>(r.top), width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  // Measured after the move, because the border makes the client area smaller than the rectangle
  // asked for.
  if (host->control.hwnd) {
    PlatformMoveWindow(host->control.hwnd, 0, 0, client.right - client.left, client.bottom - client.top, true);
    host->control.width = client.right - client.left;
    host->control.height = client.bottom - client.top;
    host->control.OnSize();
  }
  PlatformShowWindow(hwnd, SW_SHOWNOACTIVATE);
  return true;
}

void LElementPopupWindow::Hide() {
  if (hwnd && PlatformIsWindow(hwnd)) PlatformShowWindow(hwnd, SW_HIDE);
}

bool LElementPopupWindow::Shown() const { return hwnd && PlatformIsWindow(hwnd) && PlatformIsWindowVisible(hwnd); }
