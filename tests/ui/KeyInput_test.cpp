#include "ui/KeyInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WindowInput.h"

namespace {

std::u16string Text(uint32_t code) {
  char16_t buffer[kShortcutTextSize];
  FormatShortcutKeyText(code, buffer);
  return buffer;
}

TEST(ShortcutText, ModifiersComeBeforeTheKeyInOrderAndNeverRepeatTheKey) {
  struct LCase {
    uint32_t code;
    const char16_t* text;
  };
  const LCase cases[] = {
      {kKeyCtrl | kKeyShift | (VK_F1 + 4), u"Ctrl+Shift+F5"},
      {kKeyCtrl | VK_CONTROL, u"Ctrl"},
      {kKeyShift | kKeyAlt | kKeyCtrl | 'S', u"Ctrl+Alt+Shift+S"},
      {kKeyAlt | VK_MENU, u"Alt"},
      {kKeyShift | VK_SHIFT, u"Shift"},
      {VK_PRIOR, u"Page Up"},  // the navigation key, not the number pad's
      {kKeyCtrl | VK_LEFT, u"Ctrl+Left"},
      {VK_DELETE, u"Delete"},
      {VK_PAUSE, u"Pause"},
  };
  for (const LCase& c : cases) EXPECT_EQ(Text(c.code), c.text) << c.code;
}

class LRecordingKeys : public LKeyInput {
 public:
  bool OnKeyDown(uint32_t code) override {
    seen.push_back("down " + std::to_string(code));
    return true;
  }
  bool OnKeyRepeat(uint32_t code) override {
    seen.push_back("repeat " + std::to_string(code));
    return true;
  }
  bool OnKeyUp(uint32_t vk) override {
    seen.push_back("up " + std::to_string(vk));
    return false;
  }
  bool OnChar(char16_t c) override {
    seen.push_back("char " + std::to_string(c));
    return false;
  }
  std::vector<std::string> seen;
};

TEST(KeyInput, AHeldKeyGivesOneKeyDownThenRepeatsWithTheModifiersHeld) {
  LWindowClass c;
  c.name = u"KeyInputTestWindow";
  c.proc = &PlatformDefWindowProc;
  PlatformRegisterClass(c);
  PlatformWindow w =
      PlatformCreateWindow(0, u"KeyInputTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, nullptr);
  ASSERT_NE(w, 0u);
  PlatformSetFocus(w);
  LInput keys[5];
  keys[0].virtualKey = VK_CONTROL;
  keys[1].virtualKey = 'K';
  keys[2].virtualKey = 'K';  // held: the key-down comes again
  keys[3].virtualKey = 'K';
  keys[3].flags = KEYEVENTF_KEYUP;
  keys[4].virtualKey = VK_CONTROL;
  keys[4].flags = KEYEVENTF_KEYUP;
  PlatformSendInput(keys, 5);
  LRecordingKeys input;
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    if (!input.PreTranslate(m.window, m.message, m.wparam, m.lparam)) {
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
  }
  const std::string ctrlK = std::to_string(kKeyCtrl | 'K');
  const std::vector<std::string> expected = {"down " + std::to_string(kKeyCtrl | VK_CONTROL), "down " + ctrlK,
                                             "repeat " + ctrlK, "up " + std::to_string('K'),
                                             "up " + std::to_string(VK_CONTROL)};
  EXPECT_EQ(input.seen, expected);
  EXPECT_EQ(input.repeatCount, 1);
  PlatformDestroyWindow(w);
}

}  // namespace
