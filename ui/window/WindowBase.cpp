/*
 * Binds window objects to dialog windows and routes messages to them. WindowDialogProc stores the
 * object in the window's DWLP_USER slot at WM_INITDIALOG, finds it there for later messages and
 * calls its DialogProc, which offers the message to the handler list before its own switch turns
 * it into virtual calls. The slot and the object's hwnd must agree for a message to get through,
 * so clearing either one unbinds the object. The object owns its handler nodes and its queue of
 * deferred deletions.
 */
#include "ui/window/WindowBase.h"

#include <new>

#include "base/system/SettingsAccess.h"
#include "platform/Dialog.h"
#include "ui/dark/DarkMenuBarLine.h"
#include "ui/dark/DarkTheme.h"

int32_t CurrentWindowMessage = 0;

int64_t CallMessageHooks(LMessageHandler* head, LWindowBase* window, uint32_t message, LMessageArgs* args) {
  int64_t remembered = 0;
  for (LMessageHandler* node = head; node; node = node->next) {
    if (node->message != static_cast<int32_t>(message) || !node->handler) continue;
    // The walk reads node->next after this call, so a handler that removes its own node must
    // answer 1, which ends the walk without touching the node again.
    int64_t answer = node->handler(window, args, &node->data);
    if (answer == 1) return remembered ? remembered : 1;
    // Answers 5, 0, 1 from three nodes give 5; answers 5, 7 give 7, since the later one replaces
    // the earlier.
    if (answer != 0) remembered = answer;
  }
  return remembered;
}

void OpenHelpTopic(const char16_t* topic) { (void)topic; }

LWindowBase::~LWindowBase() {
  hoverTracker = nullptr;
  // The slot is cleared while it still names this object; a window since bound to another object
  // keeps its binding.
  if (hwnd && PlatformGetWindowLong(hwnd, DWLP_USER) == reinterpret_cast<int64_t>(this))
    PlatformSetWindowLong(hwnd, DWLP_USER, 0);
  hwnd = 0;
  // Runs before the handler nodes are freed, so a deferred object's destructor can still remove
  // its nodes from a valid list.
  DeleteDeferred();
  while (handlers_) {
    LMessageHandler* next = handlers_->next;
    delete handlers_;
    handlers_ = next;
  }
}

void LWindowBase::OnHelp() { OpenHelpTopic(u"index"); }

void LWindowBase::DeferDelete(LDeferredObject* object) {
  if (!object) return;
  // Drops any old link, which would otherwise drag other objects into the queue. The object must
  // not be queued already: the walk below would end at its own next field and link it to itself.
  object->next = nullptr;
  LDeferredObject** tail = &deferredDeletes;
  while (*tail) tail = &(*tail)->next;
  *tail = object;
}

void LWindowBase::DeleteDeferred() {
  // A destructor may queue more; they are deleted in the same pass.
  while (deferredDeletes) {
    LDeferredObject* first = deferredDeletes;
    // Unlinked before the delete, so a destructor that queues another object works on a list
    // without the dying one.
    deferredDeletes = first->next;
    delete first;
  }
}

void LWindowBase::SavePlacement(const char16_t* section) {
  if (!hwnd) return;
  WriteSettingString(section, u"Maximized", PlatformIsZoomed(hwnd) ? u"1" : u"0");
  LPlatformPlacement placement;
  // On failure the four numbers keep their earlier stored values, though Maximized has already
  // been written. The rectangle saved is the normal one, so a maximised window stores the size it
  // returns to.
  if (!PlatformGetWindowPlacement(hwnd, &placement)) return;
  WriteSettingInt(section, u"X", placement.normal.left);
  WriteSettingInt(section, u"Y", placement.normal.top);
  WriteSettingInt(section, u"Width", placement.normal.Width());
  WriteSettingInt(section, u"Height", placement.normal.Height());
}

// Duplicates are not looked for: a handler added twice is asked twice and needs two removals.
bool LWindowBase::AddMessageHandler(uint32_t message, LMessageHandlerProc handler, uint64_t key, uint64_t value,
                                    uint64_t extra) {
  auto* node = new (std::nothrow) LMessageHandler;
  if (!node) return false;
  node->message = static_cast<int32_t>(message);
  node->handler = handler;
  node->data = {key, value, extra};
  // The pointer to the link makes an empty list no special case. A node appended while a walk is
  // under way is still reached by that walk.
  LMessageHandler** tail = &handlers_;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  return true;
}

// The node's data is not compared, so among nodes sharing a handler the earliest goes; use the key
// variant to pick one.
bool LWindowBase::RemoveMessageHandler(uint32_t message, LMessageHandlerProc handler) {
  for (LMessageHandler** link = &handlers_; *link; link = &(*link)->next) {
    LMessageHandler* node = *link;
    if (node->message != static_cast<int32_t>(message) || node->handler != handler) continue;
    *link = node->next;
    delete node;
    return true;
  }
  return false;
}

bool LWindowBase::RemoveMessageHandlerWithKey(uint32_t message, LMessageHandlerProc handler, uint64_t key) {
  for (LMessageHandler** link = &handlers_; *link; link = &(*link)->next) {
    LMessageHandler* node = *link;
    if (node->message != static_cast<int32_t>(message) || node->handler != handler || node->data.key != key)
      continue;
    *link = node->next;
    delete node;
    return true;
  }
  return false;
}

namespace {

constexpr uint32_t kDarkColourMessages[] = {WM_CTLCOLORSTATIC, WM_CTLCOLORDLG, WM_CTLCOLORBTN};

void RemoveDarkNodes(LWindowBase* window) {
  window->RemoveMessageHandler(WM_ERASEBKGND, &DarkBackgroundHandler);
  for (uint32_t m : kDarkColourMessages) window->RemoveMessageHandler(m, &DarkControlColorHandler);
}

}  // namespace

int32_t LWindowBase::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  LMessageArgs args{wparam, lparam};
  // A non-zero answer from the list skips the switch: a hook that takes WM_COMMAND also keeps
  // OnCommand and OnUpdateControls from running.
  if (int64_t taken = CallMessageHooks(handlers_, this, message, &args)) return static_cast<int32_t>(taken);
  switch (message) {
    case WM_INITDIALOG:
      inInitDialog = 1;
      // An object whose flag was cleared gets its children themed here and the flag set back to 1,
      // so WM_DESTROY will remove the nodes added below.
      if (!darkTheme) {
        darkTheme = 1;
        PlatformEnumChildWindows(hwnd, &ApplyDarkThemeToChild, 0);
      }
      if (darkTheme) InstallDarkMenuBarLine(hwnd);
      AddMessageHandler(WM_ERASEBKGND, &DarkBackgroundHandler, 0, 0, 0);
      for (uint32_t m : kDarkColourMessages) AddMessageHandler(m, &DarkControlColorHandler, 0, 0, 0);
      // The dark nodes are already in the list, so OnInitDialog may call DisableDarkTheme to
      // remove them. inInitDialog stays 1 through both calls.
      OnInitDialog();
      OnUpdateControls();
      inInitDialog = 0;
      return 1;
    case WM_DESTROY:
      if (darkTheme) RemoveDarkNodes(this);
      OnDestroy();
      hwnd = 0;
      return 0;
    case WM_COMMAND: {
      const uint16_t id = static_cast<uint16_t>(wparam & 0xFFFF);
      if (id == IDOK) {
        if (OnOK()) {
          // LWindow's End clears hwnd, so the case returns without OnUpdateControls. When OnOK
          // refuses, the dialog stays open and the controls are updated instead.
          End(1);
          return 1;
        }
      } else if (id == IDCANCEL) {
        if (OnCancel()) {
          End(2);
          return 1;
        }
      } else if (id == IDHELP) {
        OnHelp();
        return 1;
      } else {
        OnCommand(id, static_cast<uint32_t>(wparam >> 16));
      }
      OnUpdateControls();
      return 0;
    }
    case WM_HELP:
      OnHelp();
      return 1;
    case WM_WINDOWPOSCHANGING:
    case WM_SIZING:
    case WM_MOVING:
      KeepBalloonTipOnControl(this);
      return 0;
    case WM_INITMENUPOPUP:
      if (hwnd) PlatformPostWindowMessage(hwnd, kMenuPopupShown, 0, 0);
      return 0;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      // A child dialog (no owner) wears its parent's colours.
      if (!hwnd || PlatformGetWindow(hwnd, GW_OWNER)) return 0;
      PlatformWindow parent = PlatformGetAncestor(hwnd, GA_PARENT);
      return parent ? static_cast<int32_t>(PlatformSendMessage(parent, message, wparam, lparam)) : 0;
    }
    case WM_PRINTCLIENT:
      return (lparam & PRF_CLIENT) ? 1 : 0;
    case kFirstShowRequest:
      // The request is sent but its follow-up is posted, so OnFirstShow runs from the message loop
      // once WM_INITDIALOG has returned.
      if (hwnd) PlatformPostWindowMessage(hwnd, kFirstShow, 0, 0);
      return 0;
    case kFirstShow:
      OnFirstShow();
      return 0;
    default:
      return 0;
  }
}

void LWindow::End(int32_t result) {
  PlatformWindow window = hwnd;
  // OnDestroy still sees a valid hwnd. It is cleared before the dialog ends, so messages sent
  // during the closing are dropped by WindowDialogProc.
  OnDestroy();
  hwnd = 0;
  if (window) PlatformEndDialog(window, result);
}

int32_t LWindow::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  int32_t result = LWindowBase::DialogProc(message, wparam, lparam);
  // OnInitDialog may have ended the dialog, leaving hwnd 0; then there is no first show.
  if (message == WM_INITDIALOG && hwnd) PlatformSendMessage(hwnd, kFirstShowRequest, 0, 0);
  return result;
}

void LWindow::DisableDarkTheme() {
  RemoveDarkNodes(this);
  darkTheme = 0;
}

LWindow::~LWindow() {
  // The slot holds an LWindowBase pointer, so this is converted to that type before comparing.
  if (hwnd && PlatformGetWindowLong(hwnd, DWLP_USER) == reinterpret_cast<int64_t>(static_cast<LWindowBase*>(this)))
    PlatformSetWindowLong(hwnd, DWLP_USER, 0);
}

void LWindow::Layout(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (rootBox.HasRows()) rootBox.Move(this, x, y, width, height);
}

int64_t WindowDialogProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_INITDIALOG && lparam) {
    // The creation parameter must have been made from an LWindowBase pointer, because the cast
    // back adjusts nothing.
    auto* object = reinterpret_cast<LWindowBase*>(lparam);
    PlatformSetWindowLong(window, DWLP_USER, lparam);
    object->hwnd = window;
  }
  if (!window) return 0;
  auto* object = reinterpret_cast<LWindowBase*>(PlatformGetWindowLong(window, DWLP_USER));
  // Messages before WM_INITDIALOG, such as WM_SETFONT, find an empty slot; messages after End or
  // WM_DESTROY find a different hwnd.
  if (!object || object->hwnd != window) return 0;
  CurrentWindowMessage = static_cast<int32_t>(message);
  // A colour message's answer is a brush handle, wider than the window
  // object's 32-bit answer: the handler list answers it here in full.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    LMessageArgs args{wparam, lparam};
    // An answer of 0 or 1 is no brush and falls through to DialogProc, which asks the list again,
    // so colour handlers must bear two calls for one message.
    if (int64_t brush = CallMessageHooks(object->Handlers(), object, message, &args); brush && brush != 1) {
      CurrentWindowMessage = 0;
      return brush;
    }
  }
  int32_t result = object->DialogProc(message, wparam, lparam);
  CurrentWindowMessage = 0;
  return result;
}

namespace {

int64_t NotificationToCommandHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const uint16_t control = static_cast<uint16_t>(data->key >> 16);
  const uint16_t command = static_cast<uint16_t>(data->key & 0xFFFF);
  // Control 5, command 40 and code 1 give key 0x00050028 and value 1; a wparam of 0x00010005
  // matches and command 40 is sent with code 0.
  if ((args->wparam & 0xFFFF) != control || ((args->wparam >> 16) & 0xFFFF) != data->value) return 0;
  PlatformSendMessage(window->hwnd, WM_COMMAND, command, 0);
  return 1;
}

}  // namespace

// With notification code 0 the command id must differ from the control id, or the command sent
// would match this node again without end.
bool MapNotificationToCommand(LWindowBase* window, uint16_t controlId, uint16_t commandId, uint16_t notificationCode) {
  return window->AddMessageHandler(WM_COMMAND, &NotificationToCommandHandler,
                                   (uint64_t{controlId} << 16) | commandId, notificationCode, 0);
}
