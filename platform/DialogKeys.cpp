// The dialog's keyboard interface: tab order, groups, the default and
// cancel buttons and mnemonics, each as the focused control's
// WM_GETDLGCODE allows.
#include <vector>

#include "platform/Dialog.h"
#include "platform/WindowInput.h"

namespace {

bool Usable(PlatformWindow w) { return PlatformIsWindowVisible(w) && PlatformIsWindowEnabled(w); }

uint32_t StyleOf(PlatformWindow w) { return static_cast<uint32_t>(PlatformGetWindowLong(w, GWL_STYLE)); }

// The dialog's controls in tab order; a usable WS_EX_CONTROLPARENT control
// gives its own controls in its place.
void CollectControls(PlatformWindow parent, std::vector<PlatformWindow>* out) {
  for (PlatformWindow c = PlatformGetWindow(parent, GW_CHILD); c; c = PlatformGetWindow(c, GW_HWNDNEXT)) {
    if ((PlatformGetWindowLong(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && Usable(c)) {
      CollectControls(c, out);
    } else {
      out->push_back(c);
    }
  }
}

// Without a message the control gets key 0 and a null pointer, which asks for its general kind;
// with one it can answer for that particular key.
int64_t DialogCode(PlatformWindow control, const LWindowMessage* message) {
  uint64_t key = message ? message->wparam : 0;
  return PlatformSendMessage(control, WM_GETDLGCODE, key, reinterpret_cast<int64_t>(message));
}

// The lparam of 1 marks wparam as a window; with 0, as Key sends for Tab, wparam is the direction
// instead.
void FocusThrough(PlatformWindow dialog, PlatformWindow control) {
  if (control) PlatformSendMessage(dialog, WM_NEXTDLGCTL, static_cast<uint64_t>(control), 1);
}

// A disabled item swallows the command, while an id with no item is still sent with lparam 0, so
// Esc reaches a dialog that has no cancel button.
void Command(PlatformWindow dialog, int32_t id) {
  PlatformWindow item = PlatformGetDlgItem(dialog, id);
  if (item && !PlatformIsWindowEnabled(item)) return;
  // The cast to 16 bits keeps a negative id out of the notification code: -1 gives 0xFFFF in the
  // low word and BN_CLICKED above it.
  PlatformSendMessage(dialog, WM_COMMAND, (uint64_t{BN_CLICKED} << 16) | static_cast<uint16_t>(id),
                      static_cast<int64_t>(item));
}

char16_t Folded(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

char16_t MnemonicOf(PlatformWindow control) {
  char16_t text[256];
  int32_t n = PlatformGetWindowText(control, text, 256);
  return PlatformMnemonicOf(std::u16string(text, static_cast<size_t>(n)));
}

// Acts on the control whose mnemonic is the character, searching on from
// the focus: a label hands the focus to the control after it, a button is
// focused and clicked, anything else is focused. False when none has it.
bool Mnemonic(PlatformWindow dialog, char16_t character) {
  std::vector<PlatformWindow> controls;
  CollectControls(dialog, &controls);
  // Controls without a mnemonic yield 0, so a zero character would match them if it were let
  // through.
  if (controls.empty() || character == 0) return false;
  size_t start = 0;
  PlatformWindow focus = PlatformGetFocus();
  for (size_t i = 0; i < controls.size(); ++i) {
    // The search starts one past the focus and reaches the focused control last, so repeated
    // presses cycle through controls sharing a letter. With four controls and the focus at index 1
    // the order is 2, 3, 0, 1.
    if (controls[i] == focus) start = i + 1;
  }
  char16_t wanted = Folded(character);
  for (size_t k = 0; k < controls.size(); ++k) {
    size_t i = (start + k) % controls.size();
    PlatformWindow c = controls[i];
    if (!Usable(c) || MnemonicOf(c) != wanted) continue;
    int64_t code = DialogCode(c, nullptr);
    if (code & DLGC_STATIC) {
      // Further labels and unusable controls are passed over, wrapping at the end; when nothing
      // can take the focus the character still counts as handled.
      for (size_t j = 1; j < controls.size(); ++j) {
        PlatformWindow next = controls[(i + j) % controls.size()];
        if (Usable(next) && !(DialogCode(next, nullptr) & DLGC_STATIC)) {
          FocusThrough(dialog, next);
          break;
        }
      }
    } else if (code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON)) {
      FocusThrough(dialog, c);
      PlatformSendMessage(c, BM_CLICK, 0, 0);
    } else {
      FocusThrough(dialog, c);
    }
    return true;
  }
  return false;
}

// Handles the key; false to let it go to the control.
bool Key(PlatformWindow dialog, const LWindowMessage& m) {
  int64_t code = DialogCode(m.window, &m);
  // This bit is also DLGC_WANTMESSAGE, so a control that looks at the passed message can claim
  // just this one key.
  if (code & DLGC_WANTALLKEYS) return false;
  switch (static_cast<uint32_t>(m.wparam)) {
    case VK_TAB:
      if (code & DLGC_WANTTAB) return false;
      PlatformSendMessage(dialog, WM_NEXTDLGCTL, PlatformGetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return false;
      bool back = m.wparam == VK_LEFT || m.wparam == VK_UP;
      PlatformWindow next = PlatformGetNextDlgGroupItem(dialog, m.window, back);
      // The group search returns the starting control when it finds no other, and then the arrow
      // is consumed without moving the focus.
      if (next && next != m.window) {
        FocusThrough(dialog, next);
        // The choice follows the focus among radio buttons; the click comes after the focus has
        // moved.
        if (DialogCode(next, nullptr) & DLGC_RADIOBUTTON) PlatformSendMessage(next, BM_CLICK, 0, 0);
      }
      return true;
    }
    case VK_RETURN: {
      // The low word holds the default button's id; an id of 0 falls back to IDOK below.
      int32_t id = static_cast<int32_t>(PlatformSendMessage(dialog, DM_GETDEFID, 0, 0) & 0xFFFF);
      // A focused push button is the one Enter presses.
      if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) id = PlatformGetDlgCtrlID(m.window);
      Command(dialog, id ? id : IDOK);
      return true;
    }
    case VK_ESCAPE:
      Command(dialog, IDCANCEL);
      return true;
    default:
      return false;
  }
}

}  // namespace

char16_t PlatformMnemonicOf(const std::u16string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    // Both characters of an escaped pair are skipped, so the second cannot start a mnemonic:
    // "A&&B&c" gives C. A trailing single ampersand is never examined.
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return Folded(text[i + 1]);
  }
  return 0;
}

std::u16string PlatformShownText(const std::u16string& text) {
  std::u16string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    // Stepping over the first ampersand copies whatever follows it, so "A&&B&c" becomes "A&Bc"; a
    // trailing one is kept.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    shown.push_back(text[i]);
  }
  return shown;
}

PlatformWindow PlatformGetNextDlgTabItem(PlatformWindow dialog, PlatformWindow from, bool previous) {
  std::vector<PlatformWindow> controls;
  CollectControls(dialog, &controls);
  auto stop = [](PlatformWindow c) { return (StyleOf(c) & WS_TABSTOP) && Usable(c); };
  const size_t n = controls.size();
  // The value n means from is 0 or not in the list; the search then runs from the first control,
  // or from the last when going back.
  size_t at = n;
  for (size_t i = 0; i < n; ++i) {
    if (controls[i] == from) at = i;
  }
  for (size_t k = 1; k <= n; ++k) {
    size_t i;
    if (at == n) {
      i = previous ? n - k : k - 1;
    } else {
      // Adding n before subtracting keeps the unsigned index from wrapping below zero: with n 4
      // and at 1, going back visits 0, 3, 2, 1. The last step is from itself, which is returned
      // when it is the only stop.
      i = previous ? (at + n - k) % n : (at + k) % n;
    }
    if (stop(controls[i])) return controls[i];
  }
  return 0;
}

PlatformWindow PlatformGetNextDlgGroupItem(PlatformWindow dialog, PlatformWindow from, bool previous) {
  if (!from || !PlatformIsChild(dialog, from)) return PlatformGetNextDlgTabItem(dialog, 0, false);
  // Groups are sought among direct siblings, so one inside a nested container never runs into the
  // controls around it.
  PlatformWindow parent = PlatformGetAncestor(from, GA_PARENT);
  std::vector<PlatformWindow> siblings;
  for (PlatformWindow c = PlatformGetWindow(parent, GW_CHILD); c; c = PlatformGetWindow(c, GW_HWNDNEXT))
    siblings.push_back(c);
  size_t at = 0;
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i] == from) at = i;
  }
  // The group runs from the nearest WS_GROUP at or before from, or the first sibling, up to the
  // next WS_GROUP. With WS_GROUP at 0 and 3 and from at 1, first is 0 and end is 3, so going back
  // visits 0, then 2.
  size_t first = at;
  while (first > 0 && !(StyleOf(siblings[first]) & WS_GROUP)) --first;
  size_t end = at + 1;
  while (end < siblings.size() && !(StyleOf(siblings[end]) & WS_GROUP)) ++end;
  const size_t n = end - first;
  for (size_t k = 1; k < n; ++k) {
    size_t offset = previous ? (at - first + n - k) % n : (at - first + k) % n;
    if (Usable(siblings[first + offset])) return siblings[first + offset];
  }
  return from;
}

bool PlatformIsDialogMessage(PlatformWindow dialog, const LWindowMessage& m) {
  if (!dialog || !PlatformIsWindow(dialog)) return false;
  // A false result leaves the message untouched for the caller to dispatch; after true the caller
  // must not dispatch it again.
  if (m.window != dialog && !PlatformIsChild(dialog, m.window)) return false;
  switch (m.message) {
    case WM_KEYDOWN:
      if (Key(dialog, m)) return true;
      break;
    case WM_CHAR: {
      int64_t code = DialogCode(m.window, &m);
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      // Tab, Enter and Esc act on key down, so their characters are consumed here rather than
      // reaching a control that did not ask for them.
      if (m.wparam == u'\t' || m.wparam == u'\r' || m.wparam == 0x1B) return true;
      if (Mnemonic(dialog, static_cast<char16_t>(m.wparam))) return true;
      break;
    }
    // The control is not asked here, so Alt with a letter finds mnemonics even while the focus is
    // in a control that wants characters.
    case WM_SYSCHAR:
      if (Mnemonic(dialog, static_cast<char16_t>(m.wparam))) return true;
      break;
    default:
      break;
  }
  PlatformTranslateMessage(m);
  PlatformDispatchWindowMessage(m);
  return true;
}
