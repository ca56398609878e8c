/*
 * Checks how key codes become shortcut text and how window messages become calls on an LKeyInput.
 * The messages go through PreTranslate, which calls the handlers and returns true when the message
 * has been used up, so that the caller does not pass it on. The doubles here record their calls in
 * order. Keyboard input travels through the real message queue, while the composition messages are
 * handed to PreTranslate directly.
 */
#include "ui/KeyInput.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/InputContext.h"
#include "platform/WindowInput.h"

namespace {

// The formatter writes into a buffer of the fixed size kShortcutTextSize, which has to hold the
// longest text and its terminator.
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
  // The names come out as Ctrl, Alt, Shift, whatever the order of the flags. When the key is
  // itself a modifier, its flag adds no second name: Ctrl held with the Ctrl key is just Ctrl.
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
  // Returning true uses the message up, so the loop below does not translate it and no character
  // follows for K.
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
  // Sent keys go to the window with the focus, so it must be set before PlatformSendInput.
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
  // Takes and removes messages for any window until the queue is empty; those that PreTranslate
  // leaves alone get the usual translation and dispatch.
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    if (!input.PreTranslate(m.window, m.message, m.wparam, m.lparam)) {
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
  }
  const std::string ctrlK = std::to_string(kKeyCtrl | 'K');
  // A key-down carries the modifiers held, and Ctrl counts as held in its own key-down. A key-up
  // gives the bare key without modifiers.
  const std::vector<std::string> expected = {"down " + std::to_string(kKeyCtrl | VK_CONTROL), "down " + ctrlK,
                                             "repeat " + ctrlK, "up " + std::to_string('K'),
                                             "up " + std::to_string(VK_CONTROL)};
  EXPECT_EQ(input.seen, expected);
  EXPECT_EQ(input.repeatCount, 1);
  PlatformDestroyWindow(w);
}

}  // namespace

namespace {

// Takes composition in the window it is asked about and keeps the events.
class LImeTaker : public LKeyInput {
 public:
  bool WantsIme(PlatformWindow, uint64_t) override { return wants; }
  void OnImeEvent(const LImeEvent& event) override {
    kinds.push_back(event.kind);
    texts.push_back(event.text);
    positions.push_back(event.position);
    // The target, the clause size and the final flags are taken only from their own kind of event,
    // so a value still at -1 means that event did not come.
    if (event.kind == kImeComposition) target = {event.targetStart, event.targetEnd};
    if (event.kind == kImeClauses) clauseBytes = event.clauseBytes;
    if (event.kind == kImeResult) finals.push_back(event.final);
  }
  bool wants = true;
  std::vector<int32_t> kinds, positions;
  std::vector<std::u16string> texts;
  std::vector<uint8_t> finals;
  std::pair<int32_t, int32_t> target{-1, -1};
  int32_t clauseBytes = -1;
};

TEST(KeyInputIme, CompositionMessagesBecomeEventsFromTheWindowsComposition) {
  LWindowClass c;
  c.name = u"ImeWindow";
  c.proc = &PlatformDefWindowProc;
  PlatformRegisterClass(c);
  PlatformWindow w = PlatformCreateWindow(0, u"ImeWindow", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr);
  LImeComposition ime;
  ime.composition = u"nihon";
  // One attribute for each character: the target is characters 1 and 2, which is reported as the
  // range from 1 up to but not including 3.
  ime.attributes = {ATTR_CONVERTED, ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED, ATTR_INPUT, ATTR_INPUT};
  // The clause borders end with the text length: four numbers for three clauses, 4 bytes each,
  // hence the 16 bytes expected below.
  ime.clauses = {0, 1, 3, 5};
  ime.cursor = 3;
  ASSERT_TRUE(PlatformSetImeComposition(w, ime));
  LImeTaker taker;
  EXPECT_TRUE(taker.PreTranslate(w, WM_IME_STARTCOMPOSITION, 0, 0));
  // This one message gives three events, in order: the composition with its cursor, the clauses
  // and the target.
  EXPECT_TRUE(taker.PreTranslate(w, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS));
  ime.result = u"\u65E5\u672C";
  PlatformSetImeComposition(w, ime);
  EXPECT_TRUE(taker.PreTranslate(w, WM_IME_COMPOSITION, 0, GCS_RESULTSTR));
  EXPECT_FALSE(taker.PreTranslate(w, WM_IME_ENDCOMPOSITION, 0, 0)) << "the end goes on to the window";
  EXPECT_EQ(taker.kinds, (std::vector<int32_t>{kImeStarted, kImeComposition, kImeClauses, kImeTarget, kImeResult,
                                               kImeResult}));
  EXPECT_EQ(taker.texts[1], u"nihon");
  EXPECT_EQ(taker.positions[1], 3) << "the cursor";
  EXPECT_EQ(taker.target, std::make_pair(1, 3));
  EXPECT_EQ(taker.clauseBytes, 16);
  EXPECT_EQ(taker.positions[3], 1) << "the first target character";
  EXPECT_EQ(taker.texts[4], u"\u65E5\u672C");
  // The position of a result is the length of its text, two characters here.
  EXPECT_EQ(taker.positions[4], 2);
  // The end message also gives a result event, with empty text and a final flag of 0, although
  // PreTranslate returns false for it.
  EXPECT_EQ(taker.finals, (std::vector<uint8_t>{1, 0})) << "the result, then the empty end";
  // A control that does not take composition leaves the messages alone.
  LImeTaker plain;
  plain.wants = false;
  EXPECT_FALSE(plain.PreTranslate(w, WM_IME_STARTCOMPOSITION, 0, 0));
  EXPECT_FALSE(plain.PreTranslate(w, WM_IME_COMPOSITION, 0, GCS_COMPSTR));
  EXPECT_TRUE(plain.kinds.empty());
  PlatformDestroyWindow(w);
  // The composition belongs to the window, so it can no longer be set once the window is
  // destroyed.
  EXPECT_FALSE(PlatformSetImeComposition(w, ime));
}

}  // namespace
