/*
 * Turns messages from controls and menus into WM_COMMAND messages sent to the same window, and
 * undoes edits that a validator rejects. Each Add function registers a handler and stores what it
 * must match, and what it must send, in the key and value words; the handler compares incoming
 * messages with them. Handlers return 0 for a message that is not theirs and 1 once they have
 * dealt with it, but the menu handler, and a trackbar mapping for every code, return 0 even after
 * sending.
 */
#include "ui/control/CommandMappings.h"

#include <algorithm>

#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Trackbar.h"
#include "ui/control/EditPrompt.h"
#include "ui/window/WindowBase.h"

namespace {

// The id takes the upper word and the command the lower: id 2001 (0x7D1) with command 5 gives
// 0x7D10005. Only the low 16 bits of the id survive, so handlers compare ids at that width.
uint64_t Pack(int32_t id, uint16_t command) { return (uint64_t{static_cast<uint16_t>(id)} << 16) | command; }
uint16_t IdOf(uint64_t key) { return static_cast<uint16_t>(key >> 16); }
uint16_t CommandOf(uint64_t key) { return static_cast<uint16_t>(key); }

void Send(LWindowBase* window, uint64_t wparam, int64_t lparam = 0) {
  PlatformSendMessage(window->hwnd, WM_COMMAND, wparam, lparam);
}

int64_t CommandMapHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  // WM_COMMAND carries the control's id in the low word and its notification code in the high
  // word.
  if (static_cast<uint16_t>(args->wparam) != IdOf(data->key) ||
      static_cast<uint16_t>(args->wparam >> 16) != static_cast<uint16_t>(data->value))
    return 0;
  Send(window, CommandOf(data->key));
  return 1;
}

int64_t NotifyCommandHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const auto* header = reinterpret_cast<const LNotifyHeader*>(args->lparam);
  if (!header || static_cast<uint16_t>(header->id) != IdOf(data->key) ||
      header->code != static_cast<int32_t>(data->value))
    return 0;
  Send(window, CommandOf(data->key));
  return 1;
}

int64_t TrackbarCommandHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const auto code = static_cast<uint16_t>(args->wparam);
  // A stored code of 0 matches every scroll code.
  if (data->value != 0 && data->value != code) return 0;
  const auto bar = static_cast<PlatformWindow>(args->lparam);
  // Scroll messages from the window's own scroll bars have no control handle and are left alone.
  if (!bar || PlatformGetDlgCtrlID(bar) != IdOf(data->key)) return 0;
  int64_t position = PlatformSendMessage(bar, TBM_GETPOS, 0, 0);
  switch (code) {
    case TB_LINEUP: --position; break;
    case TB_LINEDOWN: ++position; break;
    case TB_PAGEUP:
    case TB_PAGEDOWN:
      // The step is made here only when the bar reports no page size; otherwise the position stays
      // as TBM_GETPOS gave it.
      if (PlatformSendMessage(bar, TBM_GETPAGESIZE, 0, 0) <= 0)
        position += (code == TB_PAGEUP ? -1 : 1) * PlatformGetSystemMetrics(SM_CYHSCROLL);  // the thumb width
      break;
    case TB_THUMBPOSITION:
    // The high word is read as signed, so 0xFFFF means -1 and bars with negative ranges work.
    case TB_THUMBTRACK: position = static_cast<int16_t>(args->wparam >> 16); break;
    default: break;
  }
  const int64_t low = PlatformSendMessage(bar, TBM_GETRANGEMIN, 0, 0);
  const int64_t high = PlatformSendMessage(bar, TBM_GETRANGEMAX, 0, 0);
  // Holds steps past an end: TB_LINEUP at a minimum of 0 gives -1, which returns to 0.
  position = std::max(low, std::min(position, high));
  // The position is set before the command goes out, so that its receiver reads the new one from
  // the bar.
  PlatformSendMessage(bar, TBM_SETPOS, 1, position);
  Send(window, CommandOf(data->key), static_cast<int64_t>(bar));
  return data->value != 0 ? 1 : 0;
}

int64_t ContextMenuCommandHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const auto control = static_cast<PlatformWindow>(args->wparam);
  if (!control || static_cast<uint16_t>(PlatformGetDlgCtrlID(control)) != static_cast<uint16_t>(data->key)) return 0;
  // The control's id travels in the high word, where a notification code would be, so the receiver
  // can tell which control was clicked.
  Send(window, Pack(static_cast<int32_t>(data->key), static_cast<uint16_t>(data->value)));
  return 1;
}

int64_t MenuInitCommandHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const uint64_t menu = window->GetMenu();
  // Either the window's menu or its first submenu counts as a match.
  if (menu && (args->wparam == menu || args->wparam == static_cast<uint64_t>(PlatformGetSubMenu(menu, 0))))
    Send(window, static_cast<uint16_t>(data->key));
  return 0;  // the menu opens as ever
}

// Runs for every notification of the edit, since only the id is compared. An empty undo buffer
// means there is no new change to check.
int64_t EditValidateHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  if (static_cast<uint16_t>(args->wparam) != static_cast<uint16_t>(data->key)) return 0;
  const PlatformWindow edit = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->key));
  if (data->extra || !edit || !PlatformSendMessage(edit, EM_CANUNDO, 0, 0) || EditPromptActive(edit)) return 1;
  // The validator sees at most 259 characters and the terminator.
  char16_t text[260] = {};
  PlatformSendMessage(edit, WM_GETTEXT, 260, reinterpret_cast<int64_t>(text));
  auto validator = reinterpret_cast<LEditValidator>(data->value);
  if (validator && !validator(window, text)) {
    data->extra = 1;  // the undo's own notices pass untouched
    PlatformSendMessage(edit, EM_UNDO, 0, 0);
    data->extra = 0;
  }
  // Clearing the buffer makes the present text the new starting point, so the next undo takes back
  // only the next change: after "12" is accepted, a rejected "12x" returns to "12".
  PlatformSendMessage(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

}  // namespace

bool AddCommandRangeMapping(LWindowBase* window, int32_t id, uint16_t notification, uint16_t command) {
  return window && window->AddMessageHandler(WM_COMMAND, &CommandMapHandler, Pack(id, command), notification, 0);
}

// Notification codes may be negative; the code is sign-extended into the value word and the
// handler's cast to 32 bits restores it, so -2 is still -2.
bool AddNotifyRangeMapping(LWindowBase* window, int32_t id, int32_t code, uint16_t command) {
  return window && window->AddMessageHandler(WM_NOTIFY, &NotifyCommandHandler, Pack(id, command),
                                             static_cast<uint64_t>(static_cast<int64_t>(code)), 0);
}

bool AddHScrollRangeMapping(LWindowBase* window, int32_t id, uint16_t code, uint16_t command) {
  return window && window->AddMessageHandler(WM_HSCROLL, &TrackbarCommandHandler, Pack(id, command), code, 0);
}

bool AddVScrollRangeMapping(LWindowBase* window, int32_t id, uint16_t code, uint16_t command) {
  return window && window->AddMessageHandler(WM_VSCROLL, &TrackbarCommandHandler, Pack(id, command), code, 0);
}

// Here the key holds the id alone and the command is the value, as there is no notification code
// to match.
bool AddContextMenuCommand(LWindowBase* window, int32_t id, uint16_t command) {
  return window && window->AddMessageHandler(WM_CONTEXTMENU, &ContextMenuCommandHandler, static_cast<uint16_t>(id),
                                             command, 0);
}

bool AddMenuInitCommand(LWindowBase* window, uint16_t command) {
  return window && window->AddMessageHandler(WM_INITMENU, &MenuInitCommandHandler, command, 0, 0);
}

// The last argument, extra, starts at 0 and serves as the handler's mark that its own undo is
// running.
bool AddEditValidator(LWindowBase* window, int32_t id, LEditValidator validator) {
  return window && window->AddMessageHandler(WM_COMMAND, &EditValidateHandler, static_cast<uint16_t>(id),
                                             reinterpret_cast<uint64_t>(validator), 0);
}
