/*
 * Turns window messages into calls on an LKeyInput and key codes into readable shortcut text.
 * PreTranslate sorts the messages: key messages go to the key handlers with the modifier bits
 * added on key-down, and composition messages are read from the input context and handed on as
 * LImeEvent objects. The Send methods each build one kind of event, with TargetRange finding the
 * part being converted. A derived class overrides the handlers it needs, and their results decide
 * whether a key message is consumed.
 */
#include "ui/KeyInput.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/InputContext.h"
#include "platform/WindowInput.h"

namespace {

constexpr uint32_t kVkLeftWindows = 0x5B;
constexpr uint32_t kVkRightWindows = 0x5C;
constexpr uint32_t kVkApps = 0x5D;

// Keys whose name is the extended key's (the navigation block, not the
// number pad).
bool ExtendedKey(uint32_t vk) {
  switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case kVkLeftWindows:
    case kVkRightWindows:
    case kVkApps:
      return true;
    default:
      return false;
  }
}

bool IsKey(uint32_t vk, uint32_t generic, uint32_t left, uint32_t right) {
  return vk == generic || vk == left || vk == right;
}

}  // namespace

// Builds the lparam a key message would carry, with the scan code from bit 16 up, since the key
// name is looked up by that. The name comes from the system, so its wording can depend on the
// keyboard layout. The code 0x20074 is kKeyCtrl with F5 and gives "Ctrl+" followed by the name of
// F5.
void FormatShortcutKeyText(uint32_t keyCode, char16_t* buffer) {
  if (!buffer) return;
  const uint32_t vk = keyCode & 0xFFFF;
  int64_t lparam = static_cast<int64_t>(PlatformMapVirtualKey(vk, MAPVK_VK_TO_VSC)) << 16;
  // The navigation keys share scan codes with the number pad; bit 24, the extended-key flag, tells
  // them apart.
  if (ExtendedKey(vk)) lparam |= int64_t{1} << 24;
  char16_t name[kShortcutTextSize] = {};
  int32_t n = PlatformGetKeyNameText(lparam, name, kShortcutTextSize);
  std::u16string text;
  if ((keyCode & kKeyCtrl) && !IsKey(vk, VK_CONTROL, VK_LCONTROL, VK_RCONTROL)) text += u"Ctrl+";
  if ((keyCode & kKeyAlt) && !IsKey(vk, VK_MENU, VK_LMENU, VK_RMENU)) text += u"Alt+";
  if ((keyCode & kKeyShift) && !IsKey(vk, VK_SHIFT, VK_LSHIFT, VK_RSHIFT)) text += u"Shift+";
  text += (n == 0 && vk == VK_PAUSE) ? std::u16string(u"Pause") : std::u16string(name, static_cast<size_t>(n));
  // Cuts long text to 259 characters so that the terminator still fits the caller's 260.
  size_t count = std::min<size_t>(text.size(), kShortcutTextSize - 1);
  text.copy(buffer, count);
  buffer[count] = 0;
}

// The defaults take nothing, so messages go on to normal dispatch unless a derived class overrides
// them.
bool LKeyInput::OnChar(char16_t) { return false; }
bool LKeyInput::OnKeyDown(uint32_t) { return false; }
bool LKeyInput::OnKeyRepeat(uint32_t) { return false; }
bool LKeyInput::OnKeyUp(uint32_t) { return false; }
bool LKeyInput::WantsIme(PlatformWindow, uint64_t) { return false; }
void LKeyInput::OnImeEvent(const LImeEvent&) {}

bool LKeyInput::PreTranslate(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Set before the handler is called, so that the handler can read the count of its own
      // key-down.
      repeatCount = static_cast<int32_t>(lparam & 0xFFFF);
      uint32_t code = static_cast<uint32_t>(wparam & 0xFFFF);
      // A negative state means the high bit is set, that is, the key is held down.
      if (PlatformGetKeyState(VK_CONTROL) < 0) code |= kKeyCtrl;
      if (PlatformGetKeyState(VK_MENU) < 0) code |= kKeyAlt;
      if (PlatformGetKeyState(VK_SHIFT) < 0) code |= kKeyShift;
      // Bit 30 says the key was already down before this message, which marks an auto-repeat.
      return (lparam & (int64_t{1} << 30)) ? OnKeyRepeat(code) : OnKeyDown(code);
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      repeatCount = 1;
      return OnKeyUp(static_cast<uint32_t>(wparam));
    case WM_CHAR:
      return OnChar(static_cast<char16_t>(wparam));
    case WM_IME_STARTCOMPOSITION: {
      if (!WantsIme(window, wparam)) return false;
      imeKeyPending = 0;
      LImeEvent started;
      started.kind = kImeStarted;
      OnImeEvent(started);
      return true;  // no composition window of the system's
    }
    case WM_IME_COMPOSITION:
      if (!WantsIme(window, wparam)) return false;
      // When a message brings both a result and a new composition string, only the result is sent.
      // Clauses and cursor position are tested separately and may follow either.
      if (lparam & GCS_RESULTSTR) {
        SendImeResult(window);
      } else if (lparam & GCS_COMPSTR) {
        SendImeComposition(window, (lparam & GCS_COMPATTR) != 0);
      }
      if (lparam & GCS_COMPCLAUSE) SendImeClauses(window);
      if (lparam & GCS_CURSORPOS) {
        LImeEvent target;
        target.kind = kImeTarget;
        // The position sent is the start of the target run, not the cursor itself; without a
        // target it is the number of attributes.
        target.position = TargetRange(window).first;
        OnImeEvent(target);
      }
      return true;
    case WM_IME_ENDCOMPOSITION:
      imeKeyPending = 0;
      // An empty result with final 0 tells the handler that the composition is over. The message
      // is still dispatched afterwards.
      if (WantsIme(window, wparam)) {
        LImeEvent ended;
        ended.kind = kImeResult;
        OnImeEvent(ended);
      }
      return false;
    default:
      return false;
  }
}

namespace {

// The composition part as text, at most 259 characters.
std::u16string ImeText(PlatformWindow window, uint32_t part) {
  // The first call only asks for the size in bytes; zero or a negative error code gives an empty
  // text. 100 bytes make 50 characters.
  const int32_t bytes = PlatformImmGetCompositionString(window, part, nullptr, 0);
  if (bytes <= 0) return {};
  std::u16string text(static_cast<size_t>(bytes) / sizeof(char16_t), u'\0');
  PlatformImmGetCompositionString(window, part, text.data(), bytes);
  if (text.size() > 259) text.resize(259);
  return text;
}

void CopyText(const std::u16string& text, LImeEvent* event) {
  // The event's text starts zeroed and has 260 places, so copying at most 259 keeps it terminated.
  text.copy(event->text, std::min<size_t>(text.size(), 259));
}

bool IsTarget(uint8_t attribute) {
  return attribute == ATTR_TARGET_CONVERTED || attribute == ATTR_TARGET_NOTCONVERTED;
}

}  // namespace

// There is one attribute byte per character. If only the second and third of four characters are
// targets, the result is {1, 3}; with no target both ends are 4.
std::pair<int32_t, int32_t> LKeyInput::TargetRange(PlatformWindow window) {
  const int32_t n = PlatformImmGetCompositionString(window, GCS_COMPATTR, nullptr, 0);
  std::vector<uint8_t> attributes(static_cast<size_t>(std::max(n, 0)));
  if (n > 0) PlatformImmGetCompositionString(window, GCS_COMPATTR, attributes.data(), n);
  // The first target character (the length when there is none), and the
  // end of the target run that starts there.
  int32_t start = 0;
  while (start < n && !IsTarget(attributes[static_cast<size_t>(start)])) ++start;
  int32_t end = start;
  while (end < n && IsTarget(attributes[static_cast<size_t>(end)])) ++end;
  return {start, end};
}

void LKeyInput::SendImeResult(PlatformWindow window) {
  // Cleared before the early return, so an empty result also resets it.
  imeKeyPending = 0;
  const std::u16string text = ImeText(window, GCS_RESULTSTR);
  if (text.empty()) return;
  LImeEvent event;
  event.kind = kImeResult;
  CopyText(text, &event);
  event.position = static_cast<int32_t>(text.size());
  event.final = 1;
  OnImeEvent(event);
}

void LKeyInput::SendImeComposition(PlatformWindow window, bool withTarget) {
  const std::u16string text = ImeText(window, GCS_COMPSTR);
  if (text.empty()) return;
  LImeEvent event;
  event.kind = kImeComposition;
  CopyText(text, &event);
  // For the cursor position the call returns the value itself, so no buffer is needed.
  event.position = PlatformImmGetCompositionString(window, GCS_CURSORPOS, nullptr, 0);
  if (withTarget) {
    const std::pair<int32_t, int32_t> target = TargetRange(window);
    event.targetStart = target.first;
    event.targetEnd = target.second;
  }
  OnImeEvent(event);
}

void LKeyInput::SendImeClauses(PlatformWindow window) {
  const int32_t bytes = PlatformImmGetCompositionString(window, GCS_COMPCLAUSE, nullptr, 0);
  std::vector<uint8_t> clauses(static_cast<size_t>(std::max(bytes, 0)));
  if (bytes > 0) PlatformImmGetCompositionString(window, GCS_COMPCLAUSE, clauses.data(), bytes);
  LImeEvent event;
  event.kind = kImeClauses;
  // Points into the local vector, so a handler that needs the offsets later must copy them. The
  // length is in bytes, not in clauses, and the event is sent even when it is 0.
  event.clauses = clauses.data();
  event.clauseBytes = static_cast<int32_t>(clauses.size());
  OnImeEvent(event);
}
