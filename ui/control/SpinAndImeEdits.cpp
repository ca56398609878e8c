/*
 * Replaces an edit's window procedure so that clicks and typing reach its parent as WM_COMMAND and
 * Ctrl+A can select the text. Window properties switch the features on and hold their commands, so
 * several can work on one edit. The previous procedure is kept in a property as well; messages not
 * consumed here go on to it. Typed characters report at once, while Hangul composition reports
 * through a timer that each new character restarts.
 */
#include "ui/control/SpinAndImeEdits.h"

#include "platform/Dialog.h"
#include "platform/Timer.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "ui/control/Control.h"
#include "ui/control/RichEditFunctions.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kOldProc = u"OldEditWndProc";
constexpr const char16_t* kClickCommand = u"ClickCommand";
constexpr const char16_t* kSelectAll = u"HandleSelectAll";
constexpr const char16_t* kTextChanged = u"IMEEditTextChanged";

// Cleared by each Hangul composition character and set once a command has gone out.
bool g_reported = false;
bool g_timerRunning = false;

int64_t CallPrevious(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  auto previous = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(w, kOldProc));
  return previous ? PlatformCallWindowProc(previous, w, message, wparam, lparam) : 0;
}

void SendTextChanged(PlatformWindow edit, uint64_t command) {
  PlatformSendMessage(PlatformGetParent(edit), WM_COMMAND, static_cast<uint16_t>(command), 0);
  g_reported = true;
}

// The timer's id is the command itself, so nothing more has to be stored for it. The timer would
// keep firing, so it is killed here to give a single report.
void ImeTextChangedTimerProc(PlatformTarget target, uint32_t, uint64_t id, uint32_t) {
  const PlatformWindow edit = PlatformWindowOfTarget(target);
  SendTextChanged(edit, id);
  PlatformKillTimer(target, id);
  g_timerRunning = false;
}

int64_t ImeEditWndProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  const auto textChanged = static_cast<uint64_t>(PlatformGetProp(w, kTextChanged));
  const auto click = static_cast<uint64_t>(PlatformGetProp(w, kClickCommand));
  switch (message) {
    case WM_GETDLGCODE:
      // Asks the dialog to leave all keys to the edit, Enter and Tab included.
      return DLGC_WANTALLKEYS;
    case WM_CHAR:
      // Ctrl+A arrives as character 1, and the key state confirms that Ctrl is held. Returning 0
      // keeps the character from the edit.
      if (PlatformGetProp(w, kSelectAll) == 1 && wparam == 1 && (PlatformGetAsyncKeyState(VK_CONTROL) & 0x8000)) {
        PlatformSendMessage(w, EM_SETSEL, 0, -1);
        return 0;
      }
      if (textChanged) {
        // The edit takes the character first, so the parent finds the new text when the command
        // arrives.
        CallPrevious(w, message, wparam, lparam);
        SendTextChanged(w, textChanged);
        return 0;
      }
      break;
    case WM_IME_COMPOSITION:
      OnImeComposition(w, static_cast<char16_t>(wparam));
      break;
    case WM_INPUTLANGCHANGE:
      if (textChanged) {
        // The current mask is read first so that only the change notice is switched and the other
        // bits survive.
        auto mask = static_cast<uint32_t>(PlatformSendMessage(w, EM_GETEVENTMASK, 0, 0));
        const auto language = static_cast<uint16_t>(lparam);
        if (language == 0x0012 || language == 0x0412 || language == 0x1000) mask &= ~ENM_CHANGE;
        else mask |= ENM_CHANGE;
        PlatformSendMessage(w, EM_SETEVENTMASK, 0, mask);
      }
      break;
    case WM_LBUTTONDOWN:
      if (click) {
        // The capture brings the button's release here even when the mouse has left the edit. The
        // old procedure does not see the press, which keeps the caret where it is.
        PlatformSetCapture(w);
        return 1;
      }
      break;
    case WM_LBUTTONUP:
      if (click && PlatformGetCapture() == w) {
        PlatformReleaseCapture();
        LPoint cursor;
        LRect r;
        // Releasing outside the edit cancels the click. The right and bottom edges are already
        // outside: with left 10 and right 50, x 49 counts and x 50 does not.
        if (PlatformGetCursorPos(&cursor) && PlatformGetWindowRect(w, &r) &&
            !(cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom))
          return 0;
        PlatformSendMessage(PlatformGetParent(w), WM_COMMAND, static_cast<uint16_t>(click), 0);
        return 1;
      }
      break;
    case WM_DESTROY: {
      // Removing the property also returns the old procedure, which is put back and then handles
      // this message itself. The command was read on entry, so it can still name the timer after
      // its property is gone.
      auto previous = reinterpret_cast<PlatformWindowProc>(PlatformRemoveProp(w, kOldProc));
      PlatformRemoveProp(w, kTextChanged);
      if (textChanged && g_timerRunning) PlatformKillTimer(PlatformTargetOfWindow(w), textChanged);
      if (previous) {
        PlatformSetWindowLong(w, GWLP_WNDPROC, reinterpret_cast<int64_t>(previous));
        return PlatformCallWindowProc(previous, w, message, wparam, lparam);
      }
      return 0;
    }
    default:
      break;
  }
  return CallPrevious(w, message, wparam, lparam);
}

void Subclass(PlatformWindow edit) {
  // A second pass would store ImeEditWndProc as its own predecessor, and CallPrevious would then
  // recurse without end.
  if (!edit || PlatformGetProp(edit, kOldProc)) return;
  PlatformSetProp(edit, kOldProc, PlatformSetWindowLong(edit, GWLP_WNDPROC, reinterpret_cast<int64_t>(&ImeEditWndProc)));
}

}  // namespace

void SetEditClickCommand(LWindowBase* window, int32_t id, uint16_t command) {
  const PlatformWindow edit = window ? PlatformGetDlgItem(window->hwnd, id) : 0;
  if (!edit) return;
  Subclass(edit);
  PlatformSetProp(edit, kClickCommand, command);
}

void SetImeTextChangedCommand(PlatformWindow edit, uint16_t command) {
  Subclass(edit);
  if (edit) PlatformSetProp(edit, kTextChanged, command);
}

void SetEditSelectAllKey(PlatformWindow edit) {
  Subclass(edit);
  if (edit) PlatformSetProp(edit, kSelectAll, 1);
}

// Tests the Unicode blocks of Hangul syllables, Jamo, compatibility Jamo and the two Jamo
// extensions; U+D55C, for example, is a syllable.
bool IsHangul(char16_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xD7B0 && c <= 0xD7FF) || (c >= 0xA960 && c <= 0xA97F);
}

bool OnImeComposition(PlatformWindow edit, char16_t character) {
  const auto command = static_cast<uint64_t>(PlatformGetProp(edit, kTextChanged));
  if (!command) return false;
  const PlatformTarget target = PlatformTargetOfWindow(edit);
  if (IsHangul(character)) {
    g_reported = false;
    // Setting a timer with the same id restarts its wait: characters at 0, 500 and 1200 ms give
    // one command at about 3200 ms.
    PlatformSetTimer(target, command, kImeSettleMs, &ImeTextChangedTimerProc);
    g_timerRunning = true;
  } else if (g_timerRunning) {
    PlatformKillTimer(target, command);
    g_timerRunning = false;
  }
  return false;
}

bool ImeTextReported() { return g_reported; }
