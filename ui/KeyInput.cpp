#include "ui/KeyInput.h"

#include <algorithm>
#include <string>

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

void FormatShortcutKeyText(uint32_t keyCode, char16_t* buffer) {
  if (!buffer) return;
  const uint32_t vk = keyCode & 0xFFFF;
  int64_t lparam = static_cast<int64_t>(PlatformMapVirtualKey(vk, MAPVK_VK_TO_VSC)) << 16;
  if (ExtendedKey(vk)) lparam |= int64_t{1} << 24;
  char16_t name[kShortcutTextSize] = {};
  int32_t n = PlatformGetKeyNameText(lparam, name, kShortcutTextSize);
  std::u16string text;
  if ((keyCode & kKeyCtrl) && !IsKey(vk, VK_CONTROL, VK_LCONTROL, VK_RCONTROL)) text += u"Ctrl+";
  if ((keyCode & kKeyAlt) && !IsKey(vk, VK_MENU, VK_LMENU, VK_RMENU)) text += u"Alt+";
  if ((keyCode & kKeyShift) && !IsKey(vk, VK_SHIFT, VK_LSHIFT, VK_RSHIFT)) text += u"Shift+";
  text += (n == 0 && vk == VK_PAUSE) ? std::u16string(u"Pause") : std::u16string(name, static_cast<size_t>(n));
  size_t count = std::min<size_t>(text.size(), kShortcutTextSize - 1);
  text.copy(buffer, count);
  buffer[count] = 0;
}

bool LKeyInput::OnChar(char16_t) { return false; }
bool LKeyInput::OnKeyDown(uint32_t) { return false; }
bool LKeyInput::OnKeyRepeat(uint32_t) { return false; }
bool LKeyInput::OnKeyUp(uint32_t) { return false; }
bool LKeyInput::WantsIme(PlatformWindow, uint64_t) { return false; }
void LKeyInput::OnImeEvent(const LImeEvent&) {}

bool LKeyInput::PreTranslate(PlatformWindow, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      repeatCount = static_cast<int32_t>(lparam & 0xFFFF);
      uint32_t code = static_cast<uint32_t>(wparam & 0xFFFF);
      if (PlatformGetKeyState(VK_CONTROL) < 0) code |= kKeyCtrl;
      if (PlatformGetKeyState(VK_MENU) < 0) code |= kKeyAlt;
      if (PlatformGetKeyState(VK_SHIFT) < 0) code |= kKeyShift;
      return (lparam & (int64_t{1} << 30)) ? OnKeyRepeat(code) : OnKeyDown(code);
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      repeatCount = 1;
      return OnKeyUp(static_cast<uint32_t>(wparam));
    case WM_CHAR:
      return OnChar(static_cast<char16_t>(wparam));
    default:
      // Without an input method the composition messages never come.
      return false;
  }
}
