/*
 * Shows an element dialog in a window that lives on the stack for one run: its init step creates
 * the child control, attaches the tree to it and sizes both, and the dialog's pointer to the
 * window is cleared once the loop returns.
 */
#include "ui/element/ElementDialogWindow.h"

#include "platform/Window.h"
#include "platform/WindowInput.h"
#include "platform/WindowConstants.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/ElementDialog.h"

void LElementDialogWindow::OnInitDialog() {
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  const int32_t width = client.right - client.left, height = client.bottom - client.top;
  PlatformCreateWindow(0, kLpcClassName, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, width, height, hwnd,
                       kElementDialogHostItem, nullptr);
  dialog->AttachToDialog(this, kElementDialogHostItem);
  // Must follow the attach, since OnSize does nothing until the control has a window.
  OnSize(width, height);
  if (dialog->control.hwnd) PlatformSetFocus(dialog->control.hwnd);
}

void LElementDialogWindow::OnSize(int32_t width, int32_t height) {
  if (!dialog->control.hwnd) return;
  PlatformMoveWindow(dialog->control.hwnd, 0, 0, width, height, true);
  dialog->control.width = width;
  dialog->control.height = height;
  dialog->control.OnSize();
}

bool CreateElementDialogWindow(LElementDialog* dialog, PlatformWindow parent, int32_t width, int32_t height) {
  LElementDialogWindow window(dialog);
  dialog->window = &window;
  // Turns cells into dialog units, four per character across and eight per line: 60 by 20 cells
  // become 240 by 160.
  const bool ok = RunDialogTemplateSized(&window, parent, static_cast<int16_t>(width * 4),
                                         static_cast<int16_t>(height * 8));
  dialog->window = nullptr;
  return ok;
}
