/*
 * Creates dialogs that run without a modal loop of their own, each built from an empty in-memory
 * template and bound to its object through WindowDialogProc. The creating functions differ in
 * style bits and share CreateFromTemplate, which also puts the recognising property on the new
 * window. The nodes for closing on deactivation do not destroy anything themselves: they post
 * IDCANCEL, so the window ends along its normal command path.
 */
#include "ui/window/ModelessWindow.h"

#include <vector>

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "ui/dark/DialogTemplates.h"

namespace {

// Popup, caption, system menu, centred, font, 3-D look.
constexpr uint32_t kCaptionStyle = 0x80C80844;
constexpr uint32_t kResizableStyle = 0x82CC0044;
// Same as kResizableStyle without the sizing border bit, 0x00040000.
constexpr uint32_t kFixedStyle = 0x82C80044;
constexpr uint32_t kPopupStyle = 0x82800040;
constexpr uint32_t kBorderlessStyle = 0x82000040;

// The object travels as the creation parameter. The mark is set after the create call returns, so
// IsModelessWindow is still false while the dialog initialises.
bool CreateFromTemplate(LWindowBase* window, PlatformWindow parent, uint32_t style, uint32_t exStyle) {
  const std::vector<uint8_t> tmpl = BuildDialogTemplate(0, 0, u"", style, exStyle, false);
  const PlatformWindow made = PlatformCreateDialogIndirectParam(tmpl.data(), tmpl.size(), parent, &WindowDialogProc,
                                                                reinterpret_cast<int64_t>(window));
  if (!made) return false;
  window->hwnd = made;
  MarkModelessWindow(made);
  return true;
}

// A null other counts as outside, so losing the focus to no window at all also closes the panel.
bool IsInside(PlatformWindow window, PlatformWindow other) {
  return other && (other == window || PlatformIsChild(window, other));
}

// Posted, not sent, so the focus or activation message in progress finishes before the window can
// go.
void PostCancel(PlatformWindow window) { PlatformPostWindowMessage(window, WM_COMMAND, IDCANCEL, 0); }

int64_t KillFocusNode(LWindowBase* window, LMessageArgs* args, LMessageHandlerData*) {
  if (window->hwnd && !IsInside(window->hwnd, static_cast<PlatformWindow>(args->wparam))) PostCancel(window->hwnd);
  return 0;
}

int64_t ActivateNode(LWindowBase* window, LMessageArgs* args, LMessageHandlerData*) {
  if (!window->hwnd) return 0;
  // The low word of wparam is the activation state, 0 meaning deactivated; lparam is the other
  // window involved.
  if ((args->wparam & 0xFFFF) != 0) {
    if (PlatformWindow parent = PlatformGetParent(window->hwnd)) PlatformSendMessage(parent, WM_NCACTIVATE, 1, 0);
  } else if (!IsInside(window->hwnd, static_cast<PlatformWindow>(args->lparam))) {
    PostCancel(window->hwnd);
  }
  return 0;
}

int64_t ActivateAppNode(LWindowBase* window, LMessageArgs* args, LMessageHandlerData*) {
  // A wparam of 0 means the program is losing activation.
  if (window->hwnd && args->wparam == 0) PostCancel(window->hwnd);
  return 0;
}

}  // namespace

void MarkModelessWindow(PlatformWindow window) {
  if (window) PlatformSetProp(window, kModelessWindowProperty, kModelessWindowMark);
}

bool IsModelessWindow(PlatformWindow window) {
  // The value is compared too, so a property of the same name holding something else does not
  // count.
  return window && PlatformGetProp(window, kModelessWindowProperty) == kModelessWindowMark;
}

void LModelessWindow::OnDestroy() {
  while (LMessageHandler* first = Handlers()) RemoveMessageHandler(first->message, first->handler);
}

// A second call after hwnd is cleared does nothing.
void LModelessWindow::Close() {
  if (hwnd) PlatformDestroyWindow(hwnd);
}

void LModelessWindow::End(int32_t) { Close(); }

bool LModelessWindow::CreatePopup(PlatformWindow parent) { return CreateFromTemplate(this, parent, kPopupStyle, 0); }

void LModelessWindow::SetCloseOnDeactivate(bool on) {
  if (on) {
    AddMessageHandler(WM_KILLFOCUS, &KillFocusNode, 0, 0, 0);
    AddMessageHandler(WM_ACTIVATE, &ActivateNode, 0, 0, 0);
    AddMessageHandler(WM_ACTIVATEAPP, &ActivateAppNode, 0, 0, 0);
  } else {
    RemoveMessageHandler(WM_KILLFOCUS, &KillFocusNode);
    RemoveMessageHandler(WM_ACTIVATE, &ActivateNode);
    RemoveMessageHandler(WM_ACTIVATEAPP, &ActivateAppNode);
  }
}

bool CreateModelessCaptionWindow(LWindowBase* window, PlatformWindow parent) {
  return CreateFromTemplate(window, parent, kCaptionStyle, 0);
}

bool CreateModelessDialog(LWindowBase* window, PlatformWindow parent, bool resizable) {
  return CreateFromTemplate(window, parent, resizable ? kResizableStyle : kFixedStyle, WS_EX_DLGMODALFRAME);
}

bool CreateBorderlessPopup(LWindowBase* window, PlatformWindow parent) {
  return CreateFromTemplate(window, parent, kBorderlessStyle, 0);
}

bool ShowModelessCaptionWindow(LWindowBase* window, PlatformWindow parent) {
  // The handle may outlive its window, so it is checked; a stale one leads to a new window.
  if (window->hwnd && PlatformIsWindow(window->hwnd)) {
    PlatformSetActiveWindow(window->hwnd);
    return true;
  }
  return CreateFromTemplate(window, parent, kCaptionStyle | WS_VISIBLE, 0);
}

bool EnableModelessWindow(PlatformWindow window, int64_t) {
  if (IsModelessWindow(window)) PlatformEnableWindow(window, true);
  return true;
}

bool DisableModelessWindow(PlatformWindow window, int64_t) {
  if (IsModelessWindow(window)) PlatformEnableWindow(window, false);
  return true;
}
