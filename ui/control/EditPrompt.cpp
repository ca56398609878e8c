/*
 * Swaps an edit's window procedure for one that shows a prompt as the edit's real text and hides
 * it from code that asks for the text. The state lives in window properties: the old procedure,
 * the prompt buffer, the mode and a flag saying that the text now in the edit is the prompt.
 * Messages the hook does not consume go on to the old procedure. SetEditPrompt must have run
 * before ChangeEditPrompt has an effect.
 */
#include "ui/control/EditPrompt.h"

#include <algorithm>
#include <string>

#include "platform/Dialog.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/gdi/Gdi.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kOldProc = u"OldWndProcEditPrompt";
constexpr const char16_t* kBuffer = u"PromptTextBuffer";
constexpr const char16_t* kWhenFocused = u"PromptWhenFocused";
constexpr const char16_t* kActive = u"PromptActive";
constexpr int32_t kBufferSize = kPromptTextMax + 1;

PlatformWindowProc Previous(PlatformWindow w) { return reinterpret_cast<PlatformWindowProc>(PlatformGetProp(w, kOldProc)); }
char16_t* Buffer(PlatformWindow w) { return reinterpret_cast<char16_t*>(PlatformGetProp(w, kBuffer)); }
bool Active(PlatformWindow w) { return PlatformGetProp(w, kActive) != 0; }
void SetActive(PlatformWindow w, bool on) { PlatformSetProp(w, kActive, on ? 1 : 0); }

// Goes straight to the edit's old procedure, past EditPromptWndProc. PutText relies on this: a
// WM_SETTEXT sent to the window would reach the hook, which clears the active flag for non-empty
// text.
int64_t CallPrevious(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  PlatformWindowProc previous = Previous(w);
  return previous ? PlatformCallWindowProc(previous, w, message, wparam, lparam) : 0;
}

// The edit's own text length, asked of the edit itself.
bool Empty(PlatformWindow w) {
  // The hook would answer "" while the prompt shows, so the old procedure is asked; a non-empty
  // prompt on show therefore counts as text, and RestorePrompt returns false then.
  char16_t text[kBufferSize] = {};
  CallPrevious(w, WM_GETTEXT, kBufferSize, reinterpret_cast<int64_t>(text));
  return text[0] == 0;
}

void PutText(PlatformWindow w, const char16_t* text) { CallPrevious(w, WM_SETTEXT, 0, reinterpret_cast<int64_t>(text)); }

// Puts the prompt in when the edit is empty; true when it did.
bool RestorePrompt(PlatformWindow w) {
  char16_t* prompt = Buffer(w);
  if (!prompt || !Empty(w)) return false;
  PutText(w, prompt);
  SetActive(w, true);
  return true;
}

int64_t EditPromptWndProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (!Previous(w)) return 0;
  const bool focusedMode = PlatformGetProp(w, kWhenFocused) == 1;
  if (focusedMode) {
    if (message == WM_CHAR || (message == WM_KEYUP && wparam == VK_DELETE)) {
      // The prompt goes before the character arrives, so "a" typed over it leaves just "a".
      // Afterwards RestorePrompt puts it back if the edit is empty, as after Backspace on the last
      // character. Delete produces no WM_CHAR, hence its key-up.
      if (Active(w)) {
        PutText(w, u"");
        SetActive(w, false);
      }
      const int64_t result = CallPrevious(w, message, wparam, lparam);
      RestorePrompt(w);
      return result;
    }
    if (message == WM_CUT || message == WM_CLEAR) {
      const int64_t result = CallPrevious(w, message, wparam, lparam);
      SetActive(w, RestorePrompt(w));
      return result;
    }
    if (message == WM_PASTE) {
      if (Active(w)) {
        SetActive(w, false);
        PutText(w, u"");
      }
      return CallPrevious(w, message, wparam, lparam);
    }
  }
  switch (message) {
    case WM_SETFOCUS:
      if (Active(w)) {
        if (focusedMode) {
          CallPrevious(w, message, wparam, lparam);
          // Posted rather than sent, so that it runs after the focus change has been handled and
          // can undo a selection made during it.
          PlatformPostMessage(w, EM_SETSEL, 0, 0);  // the caret before the prompt
          return 0;
        }
        PutText(w, u"");
        SetActive(w, false);
      }
      break;
    case WM_KILLFOCUS:
      RestorePrompt(w);
      break;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(lparam);
      // Clearing an unfocused edit shows the prompt at once; with the focus the empty text stands,
      // so that the user can type.
      if ((!text || !*text) && PlatformGetFocus() != w && Buffer(w)) {
        SetActive(w, true);
        return CallPrevious(w, message, wparam, reinterpret_cast<int64_t>(Buffer(w)));
      }
      SetActive(w, false);
      break;
    }
    case WM_GETTEXT:
      if (Active(w)) {
        if (wparam > 0 && lparam) reinterpret_cast<char16_t*>(lparam)[0] = 0;
        return 0;
      }
      break;
    case WM_GETTEXTLENGTH:
    case WM_LBUTTONDBLCLK:
      if (Active(w)) return 0;
      break;
    case WM_KEYDOWN:
      if (Active(w) && (wparam == VK_END || wparam == VK_HOME || wparam == VK_LEFT || wparam == VK_UP ||
                        wparam == VK_RIGHT || wparam == VK_DOWN))
        return 0;
      break;
    case WM_LBUTTONDOWN:
      // A click into an unfocused edit must pass, since it is what brings the focus; with the
      // focus it would move the caret into the prompt.
      if (Active(w) && PlatformGetFocus() == w) return 0;
      break;
    case WM_DESTROY: {
      // Read before the properties are removed, because CallPrevious looks the procedure up there
      // and would return 0 afterwards. The buffer belongs to the window and is freed here.
      PlatformWindowProc previous = Previous(w);
      delete[] Buffer(w);
      for (const char16_t* name : {kBuffer, kWhenFocused, kActive, kOldProc}) PlatformRemoveProp(w, name);
      PlatformSetWindowLong(w, GWLP_WNDPROC, reinterpret_cast<int64_t>(previous));
      return PlatformCallWindowProc(previous, w, message, wparam, lparam);
    }
    default:
      break;
  }
  return CallPrevious(w, message, wparam, lparam);
}

int64_t EditPromptColorHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const auto edit = static_cast<PlatformWindow>(args->lparam);
  if (edit != data->key || !Active(edit)) return 0;
  const auto dc = static_cast<PlatformDc>(args->wparam);
  if (static_cast<LWindow*>(window)->darkTheme) {
    PlatformSetTextColor(dc, kDarkPromptTextColour);
    PlatformSetDcBrushColor(dc, 0x303030);
    return static_cast<int64_t>(PlatformGetStockObject(DC_BRUSH));
  }
  PlatformSetTextColor(dc, kPromptTextColour);
  PlatformSetDcBrushColor(dc, PlatformGetSysColor(COLOR_WINDOW));
  return static_cast<int64_t>(PlatformGetStockObject(DC_BRUSH));
}

void CopyPrompt(char16_t* buffer, const char16_t* text) {
  std::u16string s = text ? text : u"";
  // 259 characters plus the terminator fill the 260 of the buffer.
  if (s.size() > kPromptTextMax) s.resize(kPromptTextMax);
  std::copy(s.begin(), s.end(), buffer);
  buffer[s.size()] = 0;
}

}  // namespace

void SetEditPrompt(PlatformWindow edit, const char16_t* text, bool whenFocused) {
  if (!edit) return;
  // Hooking a second time would store EditPromptWndProc as its own previous procedure and make it
  // call itself without end.
  if (!Previous(edit))
    PlatformSetProp(edit, kOldProc, PlatformSetWindowLong(edit, GWLP_WNDPROC, reinterpret_cast<int64_t>(&EditPromptWndProc)));
  PlatformSetProp(edit, kWhenFocused, whenFocused ? 1 : 0);
  char16_t* buffer = Buffer(edit);
  if (!buffer) {
    buffer = new char16_t[kBufferSize]();
    PlatformSetProp(edit, kBuffer, reinterpret_cast<int64_t>(buffer));
  }
  CopyPrompt(buffer, text);
  if (!Active(edit)) RestorePrompt(edit);
}

void SetEditCueText(LWindowBase* window, PlatformWindow edit, const char16_t* text, bool whenFocused) {
  SetEditPrompt(edit, text, whenFocused);
  if (window) window->AddMessageHandler(WM_CTLCOLOREDIT, &EditPromptColorHandler, edit, 0, 0);
}

void ChangeEditPrompt(PlatformWindow edit, const char16_t* text) {
  char16_t* buffer = edit && Previous(edit) ? Buffer(edit) : nullptr;
  if (!buffer) return;
  CopyPrompt(buffer, text);
  if (Active(edit)) PutText(edit, buffer);
}

bool EditPromptActive(PlatformWindow edit) { return edit && Active(edit); }
