// Edits that turn clicks and typing into commands: one command per typed character, but Korean composition
// reports once, 2 seconds after its last change, so half-composed
// syllables are not taken for text.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

inline constexpr uint32_t WM_INPUTLANGCHANGE = 0x0051;
inline constexpr uint32_t ENM_CHANGE = 0x00000001;
inline constexpr uint32_t kImeSettleMs = 2000;

// A click on the edit sends the command (the caret does not move).
void SetEditClickCommand(LWindowBase* window, int32_t id, uint16_t command);
// Typing sends the command to the edit's parent as described above.
void SetImeTextChangedCommand(PlatformWindow edit, uint16_t command);
// Ctrl+A selects the whole text.
void SetEditSelectAllKey(PlatformWindow edit);
// A composition character; always false (the edit still gets it).
bool OnImeComposition(PlatformWindow edit, char16_t character);
bool IsHangul(char16_t character);
// Whether the text-changed command went out since the last composition.
bool ImeTextReported();
