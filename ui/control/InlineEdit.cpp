/*
 * Turns a dialog's edit into a rename field by putting a window procedure in front of its own.
 * InitInlineEdit stores the owning window as a property of the edit, and InlineEditProc finds it
 * there beside the caller's command ids, so the state travels with the control. Keys, outside
 * clicks and focus loss become commands only while the edit is visible; hidden, it hands messages
 * to the kept procedure. WM_DESTROY takes the properties and the subclass off again.
 */
#include "ui/control/InlineEdit.h"

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kOldProc = u"OldWndProcInlineEdit";
constexpr const char16_t* kWindow = u"Window";
constexpr const char16_t* kAccept = u"CommandIDAccept";
constexpr const char16_t* kCancel = u"CommandIDCancel";

// Sends the command in the property to the owning window; false when none.
bool SendPropertyCommand(PlatformWindow edit, const char16_t* property) {
  const int64_t command = PlatformGetProp(edit, property);
  auto* window = reinterpret_cast<LWindowBase*>(PlatformGetProp(edit, kWindow));
  // A command of 0 or a missing window sends nothing; the false result lets InlineEditProc go on
  // to the kept procedure.
  if (!command || !window || !window->hwnd) return false;
  PlatformSendMessage(window->hwnd, WM_COMMAND, static_cast<uint64_t>(command & 0xFFFF), 0);
  return true;
}

bool IsButtonDown(uint32_t message) {
  // The second press of a quick pair arrives as a double-click message, so without those it would
  // not count as a press outside.
  return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
         message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK;
}

bool IsButtonUp(uint32_t message) {
  return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

bool InsideClient(PlatformWindow edit, int64_t lparam) {
  LRect client;
  PlatformGetClientRect(edit, &client);
  // With the mouse captured, a point left of or above the edit has negative coordinates: x = -5
  // arrives as 0xFFFB, which read unsigned would be 65531.
  const auto x = static_cast<int16_t>(lparam & 0xFFFF);
  const auto y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

}  // namespace

void InitInlineEdit(LWindowBase* window, int32_t id) {
  if (!window || !window->hwnd) return;
  PlatformWindow edit = PlatformGetDlgItem(window->hwnd, id);
  if (!edit) return;
  SubclassControl(edit, &InlineEditProc, kOldProc);
  PlatformSetProp(edit, kWindow, reinterpret_cast<int64_t>(window));
  PlatformShowWindow(edit, SW_HIDE);
}

int64_t InlineEditProc(PlatformWindow edit, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_DESTROY) {
    PlatformRemoveProp(edit, kWindow);
    PlatformRemoveProp(edit, kAccept);
    PlatformRemoveProp(edit, kCancel);
    // Fetched before the subclass goes, because the old procedure must still get WM_DESTROY.
    const int64_t previous = PlatformGetProp(edit, kOldProc);
    UnsubclassControl(edit, kOldProc);
    return previous ? PlatformCallWindowProc(reinterpret_cast<PlatformWindowProc>(previous), edit, message, wparam,
                                             lparam)
                    : 0;
  }
  if (PlatformIsWindowVisible(edit)) {
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (message == WM_KEYUP) {
      if (wparam == VK_TAB) {
        // Tab accepts and still reaches the edit.
        SendPropertyCommand(edit, kAccept);
      } else if (wparam == VK_RETURN) {
        if (!(PlatformGetWindowLong(edit, GWL_STYLE) & ES_WANTRETURN) && SendPropertyCommand(edit, kAccept)) return 0;
      } else if (wparam == VK_ESCAPE) {
        if (SendPropertyCommand(edit, kCancel)) return 0;
      }
    }
    if ((IsButtonDown(message) && !InsideClient(edit, lparam)) || message == WM_KILLFOCUS) {
      // Capture is given up before the command goes out, so the owner's handler does not run with
      // the mouse still tied to the edit.
      if (PlatformGetCapture() == edit) PlatformReleaseCapture();
      if (SendPropertyCommand(edit, kAccept)) return 0;
    } else if (IsButtonUp(message)) {
      // The next click anywhere comes here, so a click outside accepts.
      PlatformSetCapture(edit);
      return 0;
    }
  }
  return CallKeptProc(edit, message, wparam, lparam, kOldProc);
}
