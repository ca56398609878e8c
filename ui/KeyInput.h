// Keyboard shortcuts: windows and panels implement LKeyInput, to which the
// message loops offer every key message before dispatching it. Key codes
// carry the virtual key in bits 0-15 and the modifiers above.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/Window.h"

inline constexpr uint32_t kKeyAlt = 0x10000;
inline constexpr uint32_t kKeyCtrl = 0x20000;
inline constexpr uint32_t kKeyShift = 0x40000;

// The text of a key combination ("Ctrl+Shift+F5") into a buffer of 260
// characters: "Ctrl+", "Alt+" and "Shift+" for the bits set, each left out
// when the key is that modifier itself.
inline constexpr int32_t kShortcutTextSize = 260;
void FormatShortcutKeyText(uint32_t keyCode, char16_t* buffer);

// An input-method event, read from the window's composition
// (platform/InputContext.h): composition started; the composition string
// (position the cursor, the target run when the attributes came); the
// result string (position its length, final 1; an empty one with final 0
// when composition ends); the clause offsets; the target position.
inline constexpr int32_t kImeStarted = 0;
inline constexpr int32_t kImeComposition = 1;
inline constexpr int32_t kImeResult = 2;
inline constexpr int32_t kImeClauses = 3;
inline constexpr int32_t kImeTarget = 4;
struct LImeEvent {
  int32_t kind = 0;
  char16_t text[260] = {};
  int32_t position = 0;
  int32_t targetStart = 0;
  int32_t targetEnd = 0;
  uint8_t final = 0;
  // kImeClauses: the clause offsets as the input method gives them, valid
  // for the call only.
  const uint8_t* clauses = nullptr;
  int32_t clauseBytes = 0;
};

class LKeyInput {
 public:
  virtual ~LKeyInput() = default;
  virtual bool OnChar(char16_t character);
  virtual bool OnKeyDown(uint32_t keyCode);
  // An auto-repeated key-down of a held key.
  virtual bool OnKeyRepeat(uint32_t keyCode);
  virtual bool OnKeyUp(uint32_t virtualKey);
  virtual bool WantsIme(PlatformWindow window, uint64_t wparam);
  virtual void OnImeEvent(const LImeEvent& event);
  // True when the message is consumed (not to be dispatched). Key-downs
  // become OnKeyDown or OnKeyRepeat with the modifiers held, key-ups
  // OnKeyUp, characters OnChar; when WantsIme, the composition messages
  // become OnImeEvent calls (the start and composition messages are then
  // taken, the end is not); other messages are not taken.
  virtual bool PreTranslate(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam);

  // The repeat count of the last key-down; 1 after a key-up.
  int32_t repeatCount = 1;
  uint8_t imeKeyPending = 0;

 private:
  std::pair<int32_t, int32_t> TargetRange(PlatformWindow window);
  void SendImeResult(PlatformWindow window);
  void SendImeComposition(PlatformWindow window, bool withTarget);
  void SendImeClauses(PlatformWindow window);
};
